:APR00000
FRACTINT @ANIMATIO.PAR/APR00000 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00000
:APR00001
FRACTINT @ANIMATIO.PAR/APR00001 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00001
:APR00002
FRACTINT @ANIMATIO.PAR/APR00002 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00002
:APR00003
FRACTINT @ANIMATIO.PAR/APR00003 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00003
:APR00004
FRACTINT @ANIMATIO.PAR/APR00004 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00004
:APR00005
FRACTINT @ANIMATIO.PAR/APR00005 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00005
:APR00006
FRACTINT @ANIMATIO.PAR/APR00006 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00006
:APR00007
FRACTINT @ANIMATIO.PAR/APR00007 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00007
:APR00008
FRACTINT @ANIMATIO.PAR/APR00008 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00008
:APR00009
FRACTINT @ANIMATIO.PAR/APR00009 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00009
:APR00010
FRACTINT @ANIMATIO.PAR/APR00010 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00010
:APR00011
FRACTINT @ANIMATIO.PAR/APR00011 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00011
:APR00012
FRACTINT @ANIMATIO.PAR/APR00012 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00012
:APR00013
FRACTINT @ANIMATIO.PAR/APR00013 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00013
:APR00014
FRACTINT @ANIMATIO.PAR/APR00014 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00014
:APR00015
FRACTINT @ANIMATIO.PAR/APR00015 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00015
:APR00016
FRACTINT @ANIMATIO.PAR/APR00016 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00016
:APR00017
FRACTINT @ANIMATIO.PAR/APR00017 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00017
:APR00018
FRACTINT @ANIMATIO.PAR/APR00018 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00018
:APR00019
FRACTINT @ANIMATIO.PAR/APR00019 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00019
:APR00020
FRACTINT @ANIMATIO.PAR/APR00020 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00020
:APR00021
FRACTINT @ANIMATIO.PAR/APR00021 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00021
:APR00022
FRACTINT @ANIMATIO.PAR/APR00022 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00022
:APR00023
FRACTINT @ANIMATIO.PAR/APR00023 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00023
:APR00024
FRACTINT @ANIMATIO.PAR/APR00024 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00024
:APR00025
FRACTINT @ANIMATIO.PAR/APR00025 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00025
:APR00026
FRACTINT @ANIMATIO.PAR/APR00026 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00026
:APR00027
FRACTINT @ANIMATIO.PAR/APR00027 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00027
:APR00028
FRACTINT @ANIMATIO.PAR/APR00028 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00028
:APR00029
FRACTINT @ANIMATIO.PAR/APR00029 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00029
:APR00030
FRACTINT @ANIMATIO.PAR/APR00030 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00030
:APR00031
FRACTINT @ANIMATIO.PAR/APR00031 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00031
:APR00032
FRACTINT @ANIMATIO.PAR/APR00032 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00032
:APR00033
FRACTINT @ANIMATIO.PAR/APR00033 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00033
:APR00034
FRACTINT @ANIMATIO.PAR/APR00034 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00034
:APR00035
FRACTINT @ANIMATIO.PAR/APR00035 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00035
:APR00036
FRACTINT @ANIMATIO.PAR/APR00036 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00036
:APR00037
FRACTINT @ANIMATIO.PAR/APR00037 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00037
:APR00038
FRACTINT @ANIMATIO.PAR/APR00038 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00038
:APR00039
FRACTINT @ANIMATIO.PAR/APR00039 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00039
:APR00040
FRACTINT @ANIMATIO.PAR/APR00040 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00040
:APR00041
FRACTINT @ANIMATIO.PAR/APR00041 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00041
:APR00042
FRACTINT @ANIMATIO.PAR/APR00042 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00042
:APR00043
FRACTINT @ANIMATIO.PAR/APR00043 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00043
:APR00044
FRACTINT @ANIMATIO.PAR/APR00044 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00044
:APR00045
FRACTINT @ANIMATIO.PAR/APR00045 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00045
:APR00046
FRACTINT @ANIMATIO.PAR/APR00046 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00046
:APR00047
FRACTINT @ANIMATIO.PAR/APR00047 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00047
:APR00048
FRACTINT @ANIMATIO.PAR/APR00048 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00048
:APR00049
FRACTINT @ANIMATIO.PAR/APR00049 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00049
:APR00050
FRACTINT @ANIMATIO.PAR/APR00050 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00050
:APR00051
FRACTINT @ANIMATIO.PAR/APR00051 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00051
:APR00052
FRACTINT @ANIMATIO.PAR/APR00052 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00052
:APR00053
FRACTINT @ANIMATIO.PAR/APR00053 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00053
:APR00054
FRACTINT @ANIMATIO.PAR/APR00054 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00054
:APR00055
FRACTINT @ANIMATIO.PAR/APR00055 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00055
:APR00056
FRACTINT @ANIMATIO.PAR/APR00056 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00056
:APR00057
FRACTINT @ANIMATIO.PAR/APR00057 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00057
:APR00058
FRACTINT @ANIMATIO.PAR/APR00058 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00058
:APR00059
FRACTINT @ANIMATIO.PAR/APR00059 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00059
:APR00060
FRACTINT @ANIMATIO.PAR/APR00060 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00060
:APR00061
FRACTINT @ANIMATIO.PAR/APR00061 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00061
:APR00062
FRACTINT @ANIMATIO.PAR/APR00062 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00062
:APR00063
FRACTINT @ANIMATIO.PAR/APR00063 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00063
:APR00064
FRACTINT @ANIMATIO.PAR/APR00064 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00064
:APR00065
FRACTINT @ANIMATIO.PAR/APR00065 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00065
:APR00066
FRACTINT @ANIMATIO.PAR/APR00066 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00066
:APR00067
FRACTINT @ANIMATIO.PAR/APR00067 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00067
:APR00068
FRACTINT @ANIMATIO.PAR/APR00068 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00068
:APR00069
FRACTINT @ANIMATIO.PAR/APR00069 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00069
:APR00070
FRACTINT @ANIMATIO.PAR/APR00070 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00070
:APR00071
FRACTINT @ANIMATIO.PAR/APR00071 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00071
:APR00072
FRACTINT @ANIMATIO.PAR/APR00072 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00072
:APR00073
FRACTINT @ANIMATIO.PAR/APR00073 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00073
:APR00074
FRACTINT @ANIMATIO.PAR/APR00074 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00074
:APR00075
FRACTINT @ANIMATIO.PAR/APR00075 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00075
:APR00076
FRACTINT @ANIMATIO.PAR/APR00076 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00076
:APR00077
FRACTINT @ANIMATIO.PAR/APR00077 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00077
:APR00078
FRACTINT @ANIMATIO.PAR/APR00078 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00078
:APR00079
FRACTINT @ANIMATIO.PAR/APR00079 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00079
:APR00080
FRACTINT @ANIMATIO.PAR/APR00080 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00080
:APR00081
FRACTINT @ANIMATIO.PAR/APR00081 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00081
:APR00082
FRACTINT @ANIMATIO.PAR/APR00082 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00082
:APR00083
FRACTINT @ANIMATIO.PAR/APR00083 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00083
:APR00084
FRACTINT @ANIMATIO.PAR/APR00084 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00084
:APR00085
FRACTINT @ANIMATIO.PAR/APR00085 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00085
:APR00086
FRACTINT @ANIMATIO.PAR/APR00086 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00086
:APR00087
FRACTINT @ANIMATIO.PAR/APR00087 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00087
:APR00088
FRACTINT @ANIMATIO.PAR/APR00088 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00088
:APR00089
FRACTINT @ANIMATIO.PAR/APR00089 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00089
:APR00090
FRACTINT @ANIMATIO.PAR/APR00090 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00090
:APR00091
FRACTINT @ANIMATIO.PAR/APR00091 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00091
:APR00092
FRACTINT @ANIMATIO.PAR/APR00092 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00092
:APR00093
FRACTINT @ANIMATIO.PAR/APR00093 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00093
:APR00094
FRACTINT @ANIMATIO.PAR/APR00094 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00094
:APR00095
FRACTINT @ANIMATIO.PAR/APR00095 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00095
:APR00096
FRACTINT @ANIMATIO.PAR/APR00096 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00096
:APR00097
FRACTINT @ANIMATIO.PAR/APR00097 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00097
:APR00098
FRACTINT @ANIMATIO.PAR/APR00098 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00098
:APR00099
FRACTINT @ANIMATIO.PAR/APR00099 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00099
:APR00100
FRACTINT @ANIMATIO.PAR/APR00100 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00100
:APR00101
FRACTINT @ANIMATIO.PAR/APR00101 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00101
:APR00102
FRACTINT @ANIMATIO.PAR/APR00102 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00102
:APR00103
FRACTINT @ANIMATIO.PAR/APR00103 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00103
:APR00104
FRACTINT @ANIMATIO.PAR/APR00104 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00104
:APR00105
FRACTINT @ANIMATIO.PAR/APR00105 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00105
:APR00106
FRACTINT @ANIMATIO.PAR/APR00106 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00106
:APR00107
FRACTINT @ANIMATIO.PAR/APR00107 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00107
:APR00108
FRACTINT @ANIMATIO.PAR/APR00108 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00108
:APR00109
FRACTINT @ANIMATIO.PAR/APR00109 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00109
:APR00110
FRACTINT @ANIMATIO.PAR/APR00110 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00110
:APR00111
FRACTINT @ANIMATIO.PAR/APR00111 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00111
:APR00112
FRACTINT @ANIMATIO.PAR/APR00112 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00112
:APR00113
FRACTINT @ANIMATIO.PAR/APR00113 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00113
:APR00114
FRACTINT @ANIMATIO.PAR/APR00114 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00114
:APR00115
FRACTINT @ANIMATIO.PAR/APR00115 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00115
:APR00116
FRACTINT @ANIMATIO.PAR/APR00116 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00116
:APR00117
FRACTINT @ANIMATIO.PAR/APR00117 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00117
:APR00118
FRACTINT @ANIMATIO.PAR/APR00118 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00118
:APR00119
FRACTINT @ANIMATIO.PAR/APR00119 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00119
:APR00120
FRACTINT @ANIMATIO.PAR/APR00120 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00120
:APR00121
FRACTINT @ANIMATIO.PAR/APR00121 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00121
:APR00122
FRACTINT @ANIMATIO.PAR/APR00122 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00122
:APR00123
FRACTINT @ANIMATIO.PAR/APR00123 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00123
:APR00124
FRACTINT @ANIMATIO.PAR/APR00124 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00124
:APR00125
FRACTINT @ANIMATIO.PAR/APR00125 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00125
:APR00126
FRACTINT @ANIMATIO.PAR/APR00126 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00126
:APR00127
FRACTINT @ANIMATIO.PAR/APR00127 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00127
:APR00128
FRACTINT @ANIMATIO.PAR/APR00128 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00128
:APR00129
FRACTINT @ANIMATIO.PAR/APR00129 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00129
:APR00130
FRACTINT @ANIMATIO.PAR/APR00130 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00130
:APR00131
FRACTINT @ANIMATIO.PAR/APR00131 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00131
:APR00132
FRACTINT @ANIMATIO.PAR/APR00132 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00132
:APR00133
FRACTINT @ANIMATIO.PAR/APR00133 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00133
:APR00134
FRACTINT @ANIMATIO.PAR/APR00134 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00134
:APR00135
FRACTINT @ANIMATIO.PAR/APR00135 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00135
:APR00136
FRACTINT @ANIMATIO.PAR/APR00136 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00136
:APR00137
FRACTINT @ANIMATIO.PAR/APR00137 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00137
:APR00138
FRACTINT @ANIMATIO.PAR/APR00138 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00138
:APR00139
FRACTINT @ANIMATIO.PAR/APR00139 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00139
:APR00140
FRACTINT @ANIMATIO.PAR/APR00140 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00140
:APR00141
FRACTINT @ANIMATIO.PAR/APR00141 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00141
:APR00142
FRACTINT @ANIMATIO.PAR/APR00142 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00142
:APR00143
FRACTINT @ANIMATIO.PAR/APR00143 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00143
:APR00144
FRACTINT @ANIMATIO.PAR/APR00144 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00144
:APR00145
FRACTINT @ANIMATIO.PAR/APR00145 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00145
:APR00146
FRACTINT @ANIMATIO.PAR/APR00146 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00146
:APR00147
FRACTINT @ANIMATIO.PAR/APR00147 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00147
:APR00148
FRACTINT @ANIMATIO.PAR/APR00148 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00148
:APR00149
FRACTINT @ANIMATIO.PAR/APR00149 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00149
:APR00150
FRACTINT @ANIMATIO.PAR/APR00150 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00150
:APR00151
FRACTINT @ANIMATIO.PAR/APR00151 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00151
:APR00152
FRACTINT @ANIMATIO.PAR/APR00152 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00152
:APR00153
FRACTINT @ANIMATIO.PAR/APR00153 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00153
:APR00154
FRACTINT @ANIMATIO.PAR/APR00154 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00154
:APR00155
FRACTINT @ANIMATIO.PAR/APR00155 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00155
:APR00156
FRACTINT @ANIMATIO.PAR/APR00156 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00156
:APR00157
FRACTINT @ANIMATIO.PAR/APR00157 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00157
:APR00158
FRACTINT @ANIMATIO.PAR/APR00158 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00158
:APR00159
FRACTINT @ANIMATIO.PAR/APR00159 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00159
:APR00160
FRACTINT @ANIMATIO.PAR/APR00160 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00160
:APR00161
FRACTINT @ANIMATIO.PAR/APR00161 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00161
:APR00162
FRACTINT @ANIMATIO.PAR/APR00162 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00162
:APR00163
FRACTINT @ANIMATIO.PAR/APR00163 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00163
:APR00164
FRACTINT @ANIMATIO.PAR/APR00164 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00164
:APR00165
FRACTINT @ANIMATIO.PAR/APR00165 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00165
:APR00166
FRACTINT @ANIMATIO.PAR/APR00166 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00166
:APR00167
FRACTINT @ANIMATIO.PAR/APR00167 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00167
:APR00168
FRACTINT @ANIMATIO.PAR/APR00168 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00168
:APR00169
FRACTINT @ANIMATIO.PAR/APR00169 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00169
:APR00170
FRACTINT @ANIMATIO.PAR/APR00170 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00170
:APR00171
FRACTINT @ANIMATIO.PAR/APR00171 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00171
:APR00172
FRACTINT @ANIMATIO.PAR/APR00172 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00172
:APR00173
FRACTINT @ANIMATIO.PAR/APR00173 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00173
:APR00174
FRACTINT @ANIMATIO.PAR/APR00174 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00174
:APR00175
FRACTINT @ANIMATIO.PAR/APR00175 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00175
:APR00176
FRACTINT @ANIMATIO.PAR/APR00176 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00176
:APR00177
FRACTINT @ANIMATIO.PAR/APR00177 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00177
:APR00178
FRACTINT @ANIMATIO.PAR/APR00178 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00178
:APR00179
FRACTINT @ANIMATIO.PAR/APR00179 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00179
:APR00180
FRACTINT @ANIMATIO.PAR/APR00180 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00180
:APR00181
FRACTINT @ANIMATIO.PAR/APR00181 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00181
:APR00182
FRACTINT @ANIMATIO.PAR/APR00182 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00182
:APR00183
FRACTINT @ANIMATIO.PAR/APR00183 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00183
:APR00184
FRACTINT @ANIMATIO.PAR/APR00184 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00184
:APR00185
FRACTINT @ANIMATIO.PAR/APR00185 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00185
:APR00186
FRACTINT @ANIMATIO.PAR/APR00186 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00186
:APR00187
FRACTINT @ANIMATIO.PAR/APR00187 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00187
:APR00188
FRACTINT @ANIMATIO.PAR/APR00188 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00188
:APR00189
FRACTINT @ANIMATIO.PAR/APR00189 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00189
:APR00190
FRACTINT @ANIMATIO.PAR/APR00190 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00190
:APR00191
FRACTINT @ANIMATIO.PAR/APR00191 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00191
:APR00192
FRACTINT @ANIMATIO.PAR/APR00192 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00192
:APR00193
FRACTINT @ANIMATIO.PAR/APR00193 batch=yes sound=off overwrite=yes savename=C:\FRACTINT\APR00193
