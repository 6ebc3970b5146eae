xIfChain {
 z = 0, k = 0:
 if (real(k) < 2)
  z = z + 1
 elseif (real(k) == 3)
  z = fn1(z)
 else
  z = z * p1
 endif
 k = k + 1
 real(k) < 8 && |z| < 100
}
