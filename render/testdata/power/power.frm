; Formulas whose ^ meets 0 or a negative real, as users write them, and
; the same orbits written so that FRACTINT's Unix port computes them as
; DOS FRACTINT computed the first ones.

ZrZeroPow {
  z = 0, c = pixel:
  z = z^p1 + c
  |z| < 4
}

ZrZeroPowPort { ; 0^p1 + c is c
  z = 0, c = pixel:
  if (|z| == 0)
    z = c
  else
    z = z^p1 + c
  endif
  |z| < 4
}

ZrMix4 { ; Jim Muth's MandelbrotMix4
  a=real(p1), b=imag(p1), d=real(p2), f=imag(p2),
  g=1/f, h=1/d, j=1/(f-b), z=(-a*b*g*h)^j,
  k=real(p3)+1, l=imag(p3)+100, c=fn1(pixel):
  z=k*((a*(z^b))+(d*(z^f)))+c,
  |z| < l
}

ZrMix4Port { ; z0 as ZrMix4 computes it for p1 = (1,2.005), p2 = (2,1)
  a=real(p1), b=imag(p1), d=real(p2), f=imag(p2),
  z=(-0.99739678582548563,0.015590395995397351),
  k=real(p3)+1, l=imag(p3)+100, c=fn1(pixel):
  z=k*((a*(z^b))+(d*(z^f)))+c,
  |z| < l
}
