xQuirk {
 c = -(2), d = 1e-5, a b = 3, e2 = (1e3,2):
 z = z*z + c + whitesq*scrnpix/scrnmax + maxit + center*magxmag-rotskew
 z = 1/0, lastsqr
}
frm:xInPar { z = p2 + p3 + p4 + p5 + ismand + pi + e, 0 }
