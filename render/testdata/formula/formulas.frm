; Formulas for the renderer's reference pictures.

ZrSqrMand(XAXIS) { ; the square of z kept in lastsqr
  z = pixel, z = sqr(z):
  z = z + pixel
  z = sqr(z)
  lastsqr <= 4
}

ZrFnPix { ; two functions of z and of the pixel
  z = pixel:
  z = fn1(z) + fn2(pixel) * p1
  |z| <= 50
}

ZrJulOrig(ORIGIN) {
  z = pixel:
  z = z*z + p1
  |z| <= 4
}

ZrCubicIf {
  z = 0, c = pixel:
  if (real(c) < 0)
    z = z*z*z + c
  elseif (imag(c) > 0.5)
    z = z*z + c
  else
    z = z^2.5 + c
  endif
  |z| < 16
}

ZrNoParm(XAXIS_NOPARM) {
  z = p1:
  z = z*z + pixel
  |z| <= 4
}

ZrCarry { ; w is what the pixel before left
  z = w, c = pixel:
  z = z*z + c
  w = 0.5*c
  |z| <= 4
}

ZrNewton(XYAXIS) { ; Newton's method for z^4 = 1
  z = pixel, one = 1:
  z3 = z*z*z
  z4 = z3*z
  z = (3*z4 + one) / (4*z3)
  0.004 <= |z4 - one|
}

ZrSide(YAXIS) {
  z = pixel:
  z = z*z*conj(z) + pixel*(0, 0.3)
  |z| <= 9
}

ZrCarrySym(XAXIS) { ; n counts the pixels computed so far
  n = n + 1, c = pixel + (0.00002, 0)*n, z = 0:
  z = z*z + c
  |z| <= 4
}
