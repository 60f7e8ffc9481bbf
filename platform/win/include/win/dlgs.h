/* Control numbers of the common dialogs' templates (documented Windows 3.1
 * values). The file dialog: edt1 the file name, lst1 the files, lst2 the
 * directories, cmb1 the file types, cmb2 the drives (places here), stc1 the
 * current directory, chx1 the read-only box, IDOK and IDCANCEL. */
#ifndef WIN_DLGS_H
#define WIN_DLGS_H

/* The layer's own templates of the file dialogs. */
#define FILEOPENORD 1536
#define MULTIFILEOPENORD 1537

#define ctlFirst 0x0400
#define ctlLast 0x04FF

#define psh1 0x0400
#define psh2 0x0401
#define psh3 0x0402
#define psh4 0x0403
#define psh5 0x0404
#define psh6 0x0405
#define psh7 0x0406
#define psh8 0x0407
#define psh9 0x0408
#define psh10 0x0409
#define psh11 0x040A
#define psh12 0x040B
#define psh13 0x040C
#define psh14 0x040D
#define psh15 0x040E
#define pshHelp psh15
#define psh16 0x040F

#define chx1 0x0410
#define chx2 0x0411
#define chx3 0x0412
#define chx4 0x0413
#define chx5 0x0414
#define chx6 0x0415
#define chx7 0x0416
#define chx8 0x0417

#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define rad4 0x0423
#define rad5 0x0424
#define rad6 0x0425
#define rad7 0x0426
#define rad8 0x0427

#define grp1 0x0430
#define grp2 0x0431
#define grp3 0x0432
#define grp4 0x0433
#define frm1 0x0434
#define frm2 0x0435
#define frm3 0x0436
#define frm4 0x0437
#define rct1 0x0438
#define rct2 0x0439
#define rct3 0x043A
#define rct4 0x043B
#define ico1 0x043C
#define ico2 0x043D
#define ico3 0x043E
#define ico4 0x043F

#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define stc6 0x0445
#define stc7 0x0446
#define stc8 0x0447
#define stc9 0x0448
#define stc10 0x0449

#define lst1 0x0460
#define lst2 0x0461
#define lst3 0x0462
#define lst4 0x0463

#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define cmb5 0x0474

#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
#define edt4 0x0483

#define scr1 0x0490
#define scr2 0x0491
#define scr3 0x0492
#define scr4 0x0493

#endif
