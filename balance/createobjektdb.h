#pragma once
// The balance tables: one DBF table per balance and kind in the project's
// attribute-data folder, named by the kind ("FL" areas, "LI" lengths, "ME"
// quantities), "_" and the balance name: FL_PLAN1.DBF with FL_PLAN1.CDX.
//
// Fields, in this order: CODE_NR C 20, BEZEICHN C 220, FLAECHE N (10 + d, d),
// WERT1, WERT2, WERT3 N 3, OBJ_ID C 10, LFD_NUM N 4, LFD_NUM2 N 4, TYPUS C 30,
// ANZAHL N 10,2 (318 + d bytes a record). The CAD side fills them through
// the project window's requests; FLSERVER opens them.
#include <QString>

// Creates the balance table `folder` + upper-cased trimmed `kind` + "_" +
// trimmed `name` + ".DBF" with `decimals` (a text read as a number; no
// number gives 0) decimals of FLAECHE, replacing a table of that name and
// its index. Shows "Ich erzeuge die Datenbank " + path in the shell's status
// bar. On failure shows the warning "Fehler beim Erzeugen der
// Sachdatenbank!" and answers false, and the old table stays as it was:
// - the table is open in this or another program (it is never removed from
//   under a reader) or the folder is not writable;
// - the decimals give no field width a numeric field can hold (negative,
//   or more than 10);
// - the name or the kind holds "\", "/", ":" or a control character
//   (balanceNameLeavesFolder) and so may name another folder.
bool CREATEOBJEKTDB(const QString& name, const QString& decimals, const QString& kind, const QString& folder);

// The path of a balance table without extension, as CREATEOBJEKTDB forms it.
QString balanceTablePath(const QString& name, const QString& kind, const QString& folder);

// Whether the name or the kind of a balance table holds "\", "/", ":" or a
// control character, so that its file name is no plain name of the folder it
// is joined to (winpath::isPlainName) and its path could lead out of it. No
// such table is created or opened.
bool balanceNameLeavesFolder(const QString& name, const QString& kind);
