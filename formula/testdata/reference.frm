FMandel {
  z = 0:
  z = z*z + pixel
  |z| <= 4
}
FPowReal {
  z = pixel:
  z = z^2 + pixel
  |z| <= 4
}
FFuncs {
  z = pixel, c = p1:
  z = fn1(z) * c + fn2(pixel) / (z - (0.5,0.25))
  cabs(z) < 8
}
FIfChain {
  z = pixel, k = 0:
  if (real(z) > 0)
    z = sqr(z) + pixel
  elseif (imag(z) > 0)
    z = z*z*z + pixel
  else
    z = exp(z) - pixel
  endif
  k = k + 1
  |z| < 16 && real(k) < 200
}
FQuirks {
  z = pixel, c = -(2) + (-0.5,0.1), d = 1e-5:
  z = z*z + c + (d + 5) * (20,10)
  |z| <= 4
}
FCarry {
  w = w + (0.0004,0.0002), z = pixel + w:
  z = z*z + pixel
  |z| <= 4
}
