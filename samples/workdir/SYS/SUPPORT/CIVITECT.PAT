;; Schraffurmuster der Planzeichen für Civitect (Maßeinheit: Millimeter)
;; Je Muster eine Kopfzeile "*Name, Beschreibung" und die Linienscharen:
;; Winkel, Ursprung X, Ursprung Y, Versatz, Abstand [, Striche ...]
;;
*WOHNEN, Wohnbauflächen (Schraffur 45°)
45, 0,0, 0,3
*MISCH, Gemischte Bauflächen (Kreuzschraffur)
45, 0,0, 0,3
135, 0,0, 0,3
*GEWERBE, Gewerbliche Bauflächen (Doppellinien)
45, 0,0, 0,4
45, 0.6,-0.6, 0,4
*SONDER, Sonderbauflächen (Strich-Punkt)
45, 0,0, 2,3, 4,-1,0,-1
*GEMEINB, Flächen für den Gemeinbedarf (Raster)
0, 0,0, 0,4
90, 0,0, 0,4
*VERKEHR, Verkehrsflächen besonderer Zweckbestimmung (Punkte)
0, 0,0, 1,2, 0,-2
*VERSORG, Flächen für Versorgungsanlagen (gestrichelt 135°)
135, 0,0, 1.5,3, 3,-1.5
*GRUEN, Grünfläche (versetzte Striche)
90, 0,0, 2.5,2.5, 1,-4
0, 0,0.5, 2.5,5, 1,-4
*WALD, Flächen für Wald (Baumsignatur)
60, 0,0, 3,-5.196152, 1.5,-4.5
120, 0,0, -3,-5.196152, 1.5,-4.5
*WASSER, Wasserfläche (unterbrochene Linien)
0, 0,0, 2,2.5, 3,-1
*LANDW, Flächen für die Landwirtschaft (Strichlinien)
0, 0,0, 1,4, 3,-2
*RASEN, Rasen aus kurzen Strichen für Randschraffuren
90, 0,0, 2,1.2, 1,-3
*GFLRECHT, Geh-, Fahr- und Leitungsrechte (weite Schraffur)
45, 0,0, 0,8
*SOLID, Vollfläche
45, 0,0, 0,1
