; Formulas for the colouring keys' reference pictures.

ZrJulOrig(ORIGIN) {
  z = pixel:
  z = z*z + p1
  |z| <= 4
}

ZrSqrMand(XAXIS) { ; the square of z kept in lastsqr
  z = pixel, z = sqr(z):
  z = z + pixel
  z = sqr(z)
  lastsqr <= 4
}
