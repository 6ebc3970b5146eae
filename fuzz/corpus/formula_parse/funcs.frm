xFuncs { ; every function once
 z = sin(pixel)+cos(z)+cosxx(z)+sinh(z)+cosh(z)+tan(z)+cotan(z)
 z = z+tanh(z)+cotanh(z)+log(z)+exp(z)+abs(z)+conj(z)+real(z)+imag(z)
 z = z+flip(z)+asin(z)+acos(z)+asinh(z)+acosh(z)+atan(z)+atanh(z)
 z = z+sqrt(z)+cabs(z)+floor(z)+ceil(z)+trunc(z)+round(z)+fn2(z)+fn3(z)+fn4(z)
 z = z^(0.5,1) / (1,-2) - -3 + rand, srand(z)
 |z| < 1e3
}
