kLanes { ; an if without else, and one that ends the loop
  z = pixel, k = 0:
  if (|z| < 1)
    z = z*z + pixel
  endif
  z = sqr(z) - pixel/floor(real(z) + 0.5)
  if (|z| < 4)
    k = k + 1
  endif
}
