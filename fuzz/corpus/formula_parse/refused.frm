xBad {
 z = (1, 2
 w = z ^ -2 ! 3
 if (1) else
}
