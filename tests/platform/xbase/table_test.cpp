// Tables: structure, field values, navigation, writing, bulk operations.
#include "platform/disk/disk.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace xbase;
using xbasetest::readAll;
using xbasetest::TableTest;

namespace {

// Exercises the xBase table class end to end against real files in a per-test directory. Most
// tests create a table, open it, change it through append and put, and then check it by reading it
// back through the same object, through a second object, or as raw bytes. Two rules run through
// them: a shared open needs a record or file lock before a write, while an exclusive open needs
// none, and a put stays pending until a commit, a move, an unlock or a close writes it. The field
// list here is the structure many tests share; its record is 58 bytes long, the deletion mark
// included, and several expected sizes build on that.
std::vector<FieldDef> sampleFields() {
    return {{"NAME", 'C', 20}, {"NR", 'N', 8, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8},
            {"AKTIV", 'L', 1}, {"INFO", 'M', 10}};
}

// Appends records named by `names`, NR = 1, 2, ...
void fill(Table& t, const std::vector<std::string>& names) {
    // Numbering restarts at 1 on every call, so a second fill of the same table repeats NR values
    // and does not continue from the record count.
    int nr = 0;
    for (const std::string& n : names) {
        // On a shared table append() also locks the new record, which is what lets the puts below
        // succeed without a lock call. Those locks stay after fill returns, so tests with a second
        // user unlock first.
        t.append();
        t.put("NAME", Value::text(n));
        t.put("NR", Value::number(++nr));
    }
    // Only the last record is still pending here; each earlier one was carried out by the append
    // that followed it.
    t.commit();
}

// Walks the table as navigation presents it, so deleted records appear only when they are shown.
// It moves the record pointer and leaves the table at end of file: a caller that needs a certain
// record must go there again.
std::vector<std::string> names(Table& t) {
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip())
        out.push_back(t.get("NAME").trimmed());
    return out;
}

TEST_F(TableTest, CreateWritesAConsistentFoxProHeader) {
    const std::string path = dir.file("KUNDEN.DBF");
    Table::create(path, sampleFields());
    const std::string bytes = readAll(path);
    // The smallest valid empty file is the 32-byte header, six 32-byte field descriptors, the 0x0D
    // terminator and the 0x1A end mark. This must be an ASSERT, since the checks below index into
    // the string.
    ASSERT_GE(bytes.size(), 32u + 6 * 32 + 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);        // FoxPro 2.x with memo
    EXPECT_EQ(bytes[29], 0x03);                                    // Windows-1252
    // Reads a little-endian 16-bit number. The casts matter where char is signed: the header
    // length 225 is stored as 0xE1, which would otherwise extend to a negative value.
    auto u16 = [&](int at) { return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8); };
    EXPECT_EQ(u16(8), 32 + 6 * 32 + 1); // header length
    // The leading 1 is the deletion mark in front of the fields, giving 58 in all.
    EXPECT_EQ(u16(10), 1 + 20 + 8 + 10 + 8 + 1 + 10);
    EXPECT_EQ(bytes[32 + 6 * 32], 0x0D);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_TRUE(std::filesystem::exists(dir.file("KUNDEN.FPT")));

    Table t(path);
    ASSERT_EQ(t.fieldCount(), 6);
    EXPECT_EQ(t.fields()[2].name, "BETRAG");
    EXPECT_EQ(t.fields()[2].decimals, 2);
    EXPECT_EQ(t.fields()[5].type, 'M');
    EXPECT_EQ(t.recCount(), 0u);
    // An empty table is at both ends at once, so a loop that tests eof() first does not run its
    // body.
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
}

TEST_F(TableTest, CreateRejectsBadStructures) {
    // In order: no fields, a name starting with a digit, two names differing only in case, a name
    // of 12 characters, an unknown type, a zero width, and N(5,4), where the point and four
    // decimals use up all five places and leave none for a leading digit.
    const std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"1ABC", 'C', 5}},
        {{"NAME", 'C', 5}, {"name", 'C', 5}},
        {{"TOOLONGNAME1", 'C', 5}},
        {{"X", 'Q', 5}},
        {{"X", 'C', 0}},
        {{"X", 'N', 5, 4}},
    };
    for (const auto& fields : bad)
        EXPECT_THROW(Table::create(dir.file("BAD.DBF"), fields), Error);
}

TEST_F(TableTest, FieldValuesRoundTripWithUmlautsOnDiskInWindows1252) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    {
        Table t(path);
        t.append();
        // The lower-case name finds the field NAME: lookup by name ignores case.
        t.put("name", Value::text("Jürgen Größe"));
        t.put("NR", Value::number(-123));
        // The third decimal is rounded away on storing, not cut: -1234.567 becomes -1234.57 in
        // N(10,2).
        t.put("BETRAG", Value::number(-1234.567));
        t.put("DATUM", Value::date("20240229"));
        t.put("AKTIV", Value::logical(true));
        t.put("INFO", Value::memo("Straße\nÄnderung über mehrere Zeilen"));
        t.append();
        // Fields can also be addressed by zero-based position; 3 is DATUM. The empty date is a
        // legal value and reads back as an empty text, while the other fields of this record stay
        // blank.
        t.put(3, Value::date(""));
        t.close();
    }
    const std::string bytes = readAll(path);
    // The literal is split before the last letter because a hex escape takes every hex digit that
    // follows, so an unbroken one would read the e as part of the number.
    EXPECT_NE(bytes.find("J\xFCrgen Gr\xF6\xDF" "e"), std::string::npos);
    // Numbers are stored as right-aligned text: -123 in N(8) has four blanks in front, so this
    // shorter pattern is found inside it.
    EXPECT_NE(bytes.find("   -123"), std::string::npos);
    EXPECT_NE(bytes.find(" -1234.57"), std::string::npos);

    Table t(path);
    ASSERT_EQ(t.recCount(), 2u);
    t.goTop();
    // Text comes back padded to the field width, counted in characters and not in UTF-8 bytes: 12
    // letters and 8 blanks make 20, although the name alone takes 15 bytes in UTF-8.
    EXPECT_EQ(t.get("NAME").asText(), "Jürgen Größe        ");
    EXPECT_EQ(t.get("NAME").trimmed(), "Jürgen Größe");
    EXPECT_EQ(t.get("NR").asNumber(), -123);
    EXPECT_EQ(t.get("NR").width(), 8);
    EXPECT_DOUBLE_EQ(t.get("BETRAG").asNumber(), -1234.57);
    EXPECT_EQ(t.get("BETRAG").decimals(), 2);
    EXPECT_EQ(t.get("DATUM").asText(), "20240229");
    EXPECT_TRUE(t.get("AKTIV").asLogical());
    EXPECT_EQ(t.get("INFO").type(), ValueType::Memo);
    EXPECT_EQ(t.get("INFO").asText(), "Straße\nÄnderung über mehrere Zeilen");
    t.skip();
    EXPECT_EQ(t.get("DATUM").asText(), "");
    EXPECT_EQ(t.get("NAME").trimmed(), "");
    // Fields that were never put read as the empty value of their type: 0, false or an empty text,
    // without an error.
    EXPECT_EQ(t.get("NR").asNumber(), 0);
    EXPECT_FALSE(t.get("AKTIV").asLogical());
    EXPECT_EQ(t.get("INFO").asText(), "");
}

// Overlong text and overlong numbers are treated differently. A text is cut to the field width,
// while a number that does not fit is refused, as is a value of the wrong type, an unknown name or
// a position beyond the last field.
TEST_F(TableTest, PutRejectsWhatTheFieldCannotHold) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    t.append();
    t.put("NR", Value::number(7));
    EXPECT_THROW(t.put("NR", Value::number(123456789)), Error);  // 9 digits in N(8)
    EXPECT_THROW(t.put("NR", Value::text("7")), Error);
    EXPECT_THROW(t.put("DATUM", Value::text("2024-01-01")), Error);
    EXPECT_THROW(t.put("AKTIV", Value::number(1)), Error);
    EXPECT_THROW(t.put("NOSUCH", Value::number(1)), Error);
    EXPECT_THROW(t.put(17, Value::number(1)), Error);
    EXPECT_EQ(t.get("NR").asNumber(), 7); // the refused puts changed nothing
    t.put("NAME", Value::text("a text much longer than twenty characters"));
    // Exactly the first 20 characters remain, the last being the t of "than".
    EXPECT_EQ(t.get("NAME").asText(), "a text much longer t");
}

// A letter Windows-1252 lacks is refused in a text and in a memo, never
// written as "?"; the record keeps what it had. "€", "ß" and the umlauts are
// Windows-1252 and go in as they are.
TEST_F(TableTest, PutRefusesALetterWindows1252Lacks) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    t.append();
    t.put("NAME", Value::text("Alt"));
    t.put("INFO", Value::memo("Alter Text"));
    t.commit();
    struct Case {
        const char* text;
        const char* lacking; // what the error names
    };
    // The error names just the letters that are missing, in their order in the text: for "Łódź"
    // that is "Łź", because ó exists in Windows-1252.
    const Case cases[] = {{"Dvořák", "ř"}, {"Łódź", "Łź"}, {"Győr", "ő"}, {"Москва", "Москва"}, {"Fläche ≥ 1 ha", "≥"}};
    for (const Case& c : cases) {
        for (const char* field : {"NAME", "INFO"}) {
            try {
                t.put(field, std::string(field) == "INFO" ? Value::memo(c.text) : Value::text(c.text));
                // Reached only if put accepted the text. It records a failure without throwing an
                // Error, so the loop goes on to the remaining cases.
                ADD_FAILURE() << field << " took " << c.text;
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), Error::Kind::Argument) << c.text;
                EXPECT_NE(std::string(e.what()).find(std::string("cannot hold ") + c.lacking + " (not in Windows-1252)"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    // A commit after the refusals shows that none of them left a half-made change pending, neither
    // in the record nor in the memo.
    t.commit();
    EXPECT_EQ(t.get("NAME").trimmed(), "Alt");
    EXPECT_EQ(t.get("INFO").asText(), "Alter Text");
    t.put("NAME", Value::text("€ 5 für Straße ÄÖÜ"));
    t.put("INFO", Value::memo("‚Zitat‘ … – ™ Œ ž"));
    t.commit();
    // A second object on the same file reads what was committed, so the check does not rest on
    // values held by the first one.
    Table again(path);
    again.goTop();
    EXPECT_EQ(again.get("NAME").trimmed(), "€ 5 für Straße ÄÖÜ");
    EXPECT_EQ(again.get("INFO").asText(), "‚Zitat‘ … – ™ Œ ž");
}

// revert() drops a pending change: the record reads as committed, and
// neither moving away, nor unlocking, nor closing writes a byte of it.
TEST_F(TableTest, RevertDropsThePendingChangeWithoutWritingIt) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    {
        Table t(path);
        fill(t, {"eins", "zwei"});
        t.goTop();
        ASSERT_TRUE(t.lockRecord());
        t.put("INFO", Value::memo("gespeichert"));
        t.commit();
        t.unlockRecord(t.recNo());
    }
    // Both files are captured after the table has closed, so everything it had to write is
    // included in the reference bytes.
    const std::string dbf = readAll(path), fpt = readAll(dir.file("T.FPT"));
    {
        Table t(path);
        t.goTop();
        ASSERT_TRUE(t.lockRecord());
        // Three kinds of change are pending together: a plain field, a memo and the deletion mark.
        // One revert() has to drop them all.
        t.put("NAME", Value::text("geändert"));
        t.put("INFO", Value::memo("neuer Text"));
        t.deleteRecord();
        t.revert();
        EXPECT_EQ(t.get("NAME").trimmed(), "eins");
        EXPECT_EQ(t.get("INFO").asText(), "gespeichert");
        EXPECT_FALSE(t.deleted());
        // Unlocking, moving and closing are the steps that would write a pending change, so each
        // is taken after the revert before the files are compared.
        t.unlockRecord(t.recNo());
        t.skip();
        t.goTop();
        EXPECT_EQ(t.get("NAME").trimmed(), "eins");
        t.revert(); // nothing pending: nothing happens
    }
    EXPECT_EQ(readAll(path), dbf);
    EXPECT_EQ(readAll(dir.file("T.FPT")), fpt);
}

// A changed memo goes to fresh blocks: the committed text is never written
// over (a reader holding the record, or a crash before the record is
// written, keeps it).
TEST_F(TableTest, AChangedMemoGoesToFreshBlocksAndLeavesTheCommittedText) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    // The first option is the shared flag; false opens exclusively, so the puts here need no
    // record locks.
    Table t(path, {false});
    t.append();
    t.put("INFO", Value::memo(std::string(100, 'a')));
    t.commit();
    const auto sizeAfterFirst = std::filesystem::file_size(dir.file("T.FPT"));
    // The 50 letters would fit in the space of the first memo's 100, so growth of the file shows
    // that the old blocks were not reused.
    t.put("INFO", Value::memo(std::string(50, 'b')));
    t.commit();
    EXPECT_GT(std::filesystem::file_size(dir.file("T.FPT")), sizeAfterFirst);
    EXPECT_NE(readAll(dir.file("T.FPT")).find(std::string(100, 'a')), std::string::npos);
    t.put("INFO", Value::memo(std::string(1000, 'c')));
    // The memo of 1000 letters has not been committed at this point. Appending moves off the
    // record and writes it, as the read after goTop() confirms.
    t.append();
    t.put("INFO", Value::memo("second"));
    t.commit();
    t.goTop();
    EXPECT_EQ(t.get("INFO").asText(), std::string(1000, 'c'));
    t.skip();
    EXPECT_EQ(t.get("INFO").asText(), "second");
}

TEST_F(TableTest, NavigationFollowsRecordOrderWithBofAndEof) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    fill(t, {"a", "b", "c", "d"});
    t.goTop();
    EXPECT_EQ(t.recNo(), 1u);
    t.skip(2);
    EXPECT_EQ(t.recNo(), 3u);
    t.skip(-1);
    EXPECT_EQ(t.recNo(), 2u);
    // Moving back past the start stops on record 1 and sets bof(); from record 2, a skip of -5
    // ends on 1 and not on a position before it.
    t.skip(-5);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1u);
    t.goBottom();
    EXPECT_EQ(t.recNo(), 4u);
    t.skip();
    EXPECT_TRUE(t.eof());
    // End of file has its own position, one behind the last record: 4 records give 5. Skipping
    // back from there lands on record 4.
    EXPECT_EQ(t.recNo(), 5u);
    EXPECT_EQ(t.get("NAME").trimmed(), ""); // the blank record behind the last
    t.skip(-1);
    EXPECT_EQ(t.recNo(), 4u);
    t.goTo(3);
    EXPECT_EQ(t.get("NAME").trimmed(), "c");
    // A record number beyond the count is no error; it leads to end of file.
    t.goTo(99);
    EXPECT_TRUE(t.eof());
}

TEST_F(TableTest, DeletedRecordsAreHiddenUnlessShown) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    fill(t, {"a", "b", "c"});
    t.goTo(2);
    ASSERT_TRUE(t.lockRecord());
    t.deleteRecord();
    t.unlock();
    EXPECT_EQ(names(t), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(t.recCount(), 3u); // the count includes deleted records
    t.setShowDeleted(true);
    EXPECT_EQ(names(t), (std::vector<std::string>{"a", "b", "c"}));
    t.goTo(2);
    EXPECT_TRUE(t.deleted());
    // An empty optional removes this table's own setting, after which the default common to all
    // tables decides.
    t.setShowDeleted(std::nullopt);
    Table::setDefaultShowDeleted(true);
    EXPECT_EQ(names(t).size(), 3u);
    // The default is static and outlives this table, so it must go back to false or later tests in
    // the process would see deleted records.
    Table::setDefaultShowDeleted(false);
    // goTo() reaches a deleted record even while deleted ones are hidden; otherwise recall() could
    // not be applied to it.
    t.goTo(2);
    ASSERT_TRUE(t.lockRecord());
    t.recall();
    t.unlock();
    EXPECT_EQ(names(t), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TableTest, SharedWritesNeedALockAndAppendLocksTheNewRecord) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    t.append();
    EXPECT_TRUE(t.isLocked());
    t.put("NAME", Value::text("x"));
    // No commit is needed before this: unlock() writes the pending name, which still reads as x
    // afterwards.
    t.unlock();
    EXPECT_FALSE(t.isLocked());
    EXPECT_THROW(t.put("NAME", Value::text("y")), Error);
    EXPECT_THROW(t.deleteRecord(), Error);
    EXPECT_EQ(t.get("NAME").trimmed(), "x");
    // A file lock covers every record, so the put that was refused above now succeeds without a
    // record lock.
    ASSERT_TRUE(t.lockFile());
    t.put("NAME", Value::text("y"));
    t.unlock();
    t.goTop();
    EXPECT_EQ(t.get("NAME").trimmed(), "y");
}

TEST_F(TableTest, ReadOnlyTablesRefuseWrites) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    // The second option is the read-only flag. The refusal comes from append() itself, not from
    // opening the table.
    Table t(path, {true, true});
    EXPECT_THROW(t.append(), Error);
}

TEST_F(TableTest, BlankRecordClearsEveryFieldButKeepsTheDeletionMark) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path, {false});
    t.append();
    t.put("NAME", Value::text("x"));
    t.put("INFO", Value::memo("memo"));
    t.put("AKTIV", Value::logical(true));
    t.deleteRecord();
    t.commit();
    t.blankRecord();
    t.commit();
    // The record is still marked deleted, so without this goTop() would pass over it and the
    // checks would read the blank record at end of file.
    t.setShowDeleted(true);
    t.goTop();
    EXPECT_EQ(t.get("NAME").trimmed(), "");
    EXPECT_EQ(t.get("INFO").asText(), "");
    EXPECT_FALSE(t.get("AKTIV").asLogical());
    EXPECT_TRUE(t.deleted());
}

TEST_F(TableTest, PackRemovesDeletedRecordsAndZapEmptiesTheTable) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    {
        Table shared(path);
        // Both operations need an exclusive open, since they renumber or remove records that other
        // users could be holding.
        EXPECT_THROW(shared.pack(), Error);
        EXPECT_THROW(shared.zap(), Error);
    }
    Table t(path, {false});
    fill(t, {"a", "b", "c", "d", "e"});
    t.goTo(2);
    t.put("INFO", Value::memo("memo of b"));
    t.goTo(4);
    t.put("INFO", Value::memo("memo of d"));
    // Records 3 and 4 survive and become 1 and 2, so d changes its number and any stale index
    // entry would point to the wrong record.
    for (std::uint32_t r : {1u, 2u, 5u}) {
        t.goTo(r);
        t.deleteRecord();
    }
    t.createOrder("NAME", "UPPER(NAME)");
    t.pack();
    EXPECT_EQ(t.recCount(), 2u);
    EXPECT_EQ(names(t), (std::vector<std::string>{"c", "d"}));
    // Order 0 is the natural record order. The memo must have followed its record from number 4 to
    // number 2.
    t.setOrder(0);
    t.goTo(2);
    EXPECT_EQ(t.get("INFO").asText(), "memo of d");
    t.setOrder("NAME");
    // The seeks show that pack() brought the index up to date: D leads to the new record number
    // and the key of a removed record is gone.
    EXPECT_TRUE(t.seek(Value::text("D")));
    EXPECT_EQ(t.recNo(), 2u);
    EXPECT_FALSE(t.seek(Value::text("A")));
    // Header 32 + 192 + 1 = 225, two records of 58 and the end mark make 342 bytes: the file is
    // really shortened, not just its record count lowered.
    EXPECT_EQ(std::filesystem::file_size(path), 32u + 6 * 32 + 1 + 2u * 58 + 1);

    t.zap();
    EXPECT_EQ(t.recCount(), 0u);
    t.goTop();
    EXPECT_TRUE(t.eof());
    // zap() has to empty the index as well; a key left behind would lead to a record that no
    // longer exists.
    EXPECT_FALSE(t.seek(Value::text("C")));
    fill(t, {"new"});
    EXPECT_EQ(names(t), (std::vector<std::string>{"new"}));
}

// PACK compacts the memo file as FoxPro's PACK does: it keeps the memos of
// the records it keeps (a memo text is never written over, so the file
// otherwise only grows), in the file's block size, each as it was stored.
TEST_F(TableTest, PackKeepsOnlyTheMemosOfTheRecordsItKeeps) {
    const std::string path = dir.file("T.DBF");
    const std::string fpt = dir.file("T.FPT");
    Table::create(path, sampleFields());
    std::vector<std::string> kept;
    {
        Table t(path, {false});
        fill(t, {"a", "b", "c", "d", "e"});
        for (std::uint32_t r = 1; r <= 5; ++r) {
            t.goTo(r);
            for (int version = 1; version <= 3; ++version) {
                // Length and letter identify record and version: record 1 gets 41, 81 and then 121
                // times b. Each commit leaves the earlier versions in the file, which gives pack()
                // something to remove.
                t.put("INFO", Value::memo(std::string(40 * version + r, static_cast<char>('a' + r))));
                t.commit();
            }
        }
        t.goTo(3);
        t.put("INFO", Value::memo(""));
        for (std::uint32_t r : {2u, 4u}) {
            t.goTo(r);
            t.deleteRecord();
        }
        t.commit();
        const auto before = std::filesystem::file_size(fpt);
        t.pack();
        EXPECT_LT(std::filesystem::file_size(fpt), before);
        for (t.goTop(); !t.eof(); t.skip())
            kept.push_back(t.get("INFO").asText());
    }
    // a and e keep their last texts, c has none.
    EXPECT_EQ(kept, (std::vector<std::string>{std::string(121, 'b'), "", std::string(125, 'f')}));
    const std::string bytes = readAll(fpt);
    // A stored memo carries an 8-byte block header, so 121 and 125 letters take 129 and 133 bytes,
    // just over two blocks of 64, and need three. With the 512-byte file header that makes 896;
    // the empty memo takes no block.
    EXPECT_EQ(bytes.size(), 512u + 2 * 3 * 64) << "the header and two memos of three 64-byte blocks";
    // The block size is a big-endian 16-bit number at offsets 6 and 7, so 64 is found in the
    // second byte.
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 64u);
    Table t(path);
    t.goBottom();
    EXPECT_EQ(t.get("INFO").asText(), std::string(125, 'f'));
    t.verifyIndexes();
}

// A table with a production index says so in header byte 28 (bit 0), as
// FoxPro writes it, whatever its version: other programs open the index
// with the table by it.
TEST_F(TableTest, ATableWithAProductionIndexSaysSoInItsHeaderUnlessDbaseReadsItAsAnMdx) {
    struct Case {
        const char* driver;
        bool memo;
        unsigned char version;
        char flag;
    };
    for (const Case& c : {Case{"DBFCDX", false, 0x03, 0x01}, Case{"DBFCDX", true, 0xF5, 0x01},
                          Case{"DBFNTX", true, 0x83, 0x00}}) {
        // The version is converted to int because a stream would print an unsigned char as a
        // character.
        SCOPED_TRACE(testing::Message() << "version " << std::hex << int(c.version));
        // The suffix keeps the two DBFCDX cases in separate files.
        const std::string path = dir.file(std::string(c.driver) + (c.memo ? "M.DBF" : ".DBF"));
        std::vector<FieldDef> fields{{"NAME", 'C', 10}};
        if (c.memo)
            fields.push_back({"INFO", 'M', 10});
        Table::create(path, fields, c.driver);
        EXPECT_EQ(readAll(path)[28], 0);
        {
            Table t(path, {false});
            t.createOrder("NAME", "NAME");
        }
        EXPECT_EQ(static_cast<unsigned char>(readAll(path)[0]), c.version);
        // Only bit 0 is compared, so the check depends on no other flag in this byte.
        EXPECT_EQ(readAll(path)[28] & 0x01, c.flag);
    }
}

TEST_F(TableTest, ReplaceAllChangesEveryRecordMeetingTheCondition) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    fill(t, {"a", "b", "c", "d"});
    t.goTo(2);
    // The condition picks records 3 and 4, and the result is the number of records changed. The
    // current record stays 2 although the operation visits others.
    EXPECT_EQ(t.replaceAll("BETRAG", Value::number(9.5), "NR >= 3"), 2u);
    EXPECT_EQ(t.recNo(), 2u);
    std::vector<double> values;
    for (t.goTop(); !t.eof(); t.skip())
        values.push_back(t.get("BETRAG").asNumber());
    EXPECT_EQ(values, (std::vector<double>{0, 0, 9.5, 9.5}));
    EXPECT_EQ(t.replaceAll("AKTIV", Value::logical(true)), 4u);
    // A condition that names an unknown field is an error; it does not count as false for every
    // record.
    EXPECT_THROW(t.replaceAll("AKTIV", Value::logical(true), "NOFIELD = 1"), Error);
}

TEST_F(TableTest, ReplaceAllWritesNothingWhileAnotherHoldsARecordLock) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table a(path), b(path);
    fill(a, {"a", "b"});
    // The append locks from fill must be released, or the other table could not lock record 2.
    a.unlock();
    ASSERT_TRUE(b.lockRecord(2));
    EXPECT_THROW(a.replaceAll("NR", Value::number(0)), Error);
    b.unlock();
    // Record 1 was free to be changed, yet it must keep its value too: one lock held elsewhere
    // stops the whole operation.
    for (a.goTop(); !a.eof(); a.skip())
        EXPECT_NE(a.get("NR").asNumber(), 0);
}

TEST_F(TableTest, CopyToWritesVisibleRecordsWithMemosAndNoIndex) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path, {false});
    fill(t, {"a", "b", "c", "d"});
    t.goTo(1);
    t.put("INFO", Value::memo("erste Notiz"));
    t.goTo(3);
    t.put("INFO", Value::memo("dritte Notiz"));
    t.goTo(2);
    t.deleteRecord();
    t.createOrder("NAME", "UPPER(NAME)");
    t.setFilter("NR <> 4");
    t.goTo(4);
    // Deleted record 2 and filtered record 4 are left out, so 1 and 3 remain. The position is
    // record 4, outside the filter itself, and still has to be restored.
    EXPECT_EQ(t.copyTo(dir.file("COPY.DBF")), 2u);
    EXPECT_EQ(t.recNo(), 4u); // the position stays
    EXPECT_EQ(t.copyTo(dir.file("SOME.DBF"), "NR = 3"), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("COPY.CDX")));

    Table copy(dir.file("COPY.DBF"));
    EXPECT_EQ(copy.recCount(), 2u);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"a", "c"}));
    copy.goTo(2);
    EXPECT_EQ(copy.get("INFO").asText(), "dritte Notiz");
    copy.goTo(1);
    EXPECT_EQ(copy.get("INFO").asText(), "erste Notiz");
    Table some(dir.file("SOME.DBF"));
    some.goTop();
    EXPECT_EQ(some.get("NAME").trimmed(), "c");
}

TEST_F(TableTest, AppendFromMatchesFieldsByNameAndConvertsTypes) {
    const std::string source = dir.file("SRC.DBF");
    // NR is text here but a number in the target, so it must be converted. EXTRA has no
    // counterpart and is dropped; target fields missing here stay blank.
    Table::create(source, {{"NR", 'C', 5}, {"NAME", 'C', 30}, {"EXTRA", 'N', 3}, {"INFO", 'M', 10}});
    {
        Table s(source);
        for (int i = 1; i <= 3; ++i) {
            s.append();
            s.put("NR", Value::text(std::to_string(i * 10)));
            s.put("NAME", Value::text("Zeile " + std::to_string(i)));
            s.put("INFO", Value::memo("Notiz " + std::to_string(i)));
        }
        s.goTo(2);
        ASSERT_TRUE(s.lockRecord());
        s.deleteRecord();
        s.unlock();
    }
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    EXPECT_EQ(t.appendFrom(source), 2u);
    // The condition is evaluated on the source record, where NR is a text, hence the quotes. The
    // deleted second record is left out of both calls.
    EXPECT_EQ(t.appendFrom(source, "NR = '30'"), 1u);
    EXPECT_EQ(names(t), (std::vector<std::string>{"Zeile 1", "Zeile 3", "Zeile 3"}));
    t.goTop();
    EXPECT_EQ(t.get("NR").asNumber(), 10);
    EXPECT_EQ(t.get("INFO").asText(), "Notiz 1");
    // The appended records are not left locked, unlike one made by append().
    EXPECT_FALSE(t.isLocked(1));
    EXPECT_THROW(t.appendFrom(t), Error);
    EXPECT_THROW(t.appendFrom(path), Error); // the same file through another object
    EXPECT_EQ(t.recCount(), 3u);
}

// A value that the target's field of another type or width cannot hold
// whole is never cut: the append refuses before its first record, naming
// the record and the field. Blanks at a text's end are no part of it.
TEST_F(TableTest, AppendFromTakesEveryValueWholeOrNothing) {
    struct Case {
        const char* label;
        FieldDef from;
        Value value; // of the second record; the first holds a value that fits
        FieldDef to;
        std::string refusal; // "" when appended
        int record = 2;      // the record named
    };
    // Lengths count characters after trailing blanks are dropped: "Grünfläche Größe ä" has 18 and
    // fits C(18), though it takes 23 bytes in UTF-8. In the last case even the first record fails,
    // since a 1 from N(8) becomes a text of 8 characters, so the error names record 1.
    const Case cases[] = {
        {"longer text", {"NAME", 'C', 30}, Value::text("Kinderspielplatz am Stadtpark"), {"NAME", 'C', 20},
         "the text of field NAME has 29 characters, the field takes 20"},
        {"umlauts count once", {"NAME", 'C', 30}, Value::text("Grünfläche Größe ä"), {"NAME", 'C', 18}, ""},
        {"only blanks beyond the width", {"NAME", 'C', 30}, Value::text("Wohngebiet"), {"NAME", 'C', 10}, ""},
        {"memo into a shorter text", {"NAME", 'M', 10}, Value::memo("Eine Notiz von zweiundzwanzig"), {"NAME", 'C', 20},
         "the text of field NAME has 29 characters, the field takes 20"},
        {"wider number", {"NR", 'N', 10, 2}, Value::number(123456.78), {"NR", 'N', 5, 0},
         "the number 123456.78 does not fit field NR (N 5,0)"},
        // a number becomes a text of its field's width, blanks in front
        {"number into a shorter text", {"NR", 'N', 8, 0}, Value::number(12345678), {"NR", 'C', 4},
         "the text of field NR has 8 characters, the field takes 4", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = dir.file("SRC" + std::to_string(++n) + ".DBF");
        const std::string target = dir.file("DST" + std::to_string(n) + ".DBF");
        Table::create(source, {c.from});
        Table::create(target, {c.to});
        {
            Table s(source);
            s.append();
            // The first record holds a small value, so in the cases refused at record 2 an append
            // that wrote as it went would leave one record behind.
            s.put(0, c.from.type == 'N' ? Value::number(1) : Value::text("a"));
            s.append();
            s.put(0, c.value);
            s.commit();
        }
        Table t(target);
        if (c.refusal.empty()) {
            EXPECT_EQ(t.appendFrom(source), 2u);
            t.goTo(2);
            EXPECT_EQ(t.get(0).trimmed(), c.value.trimmed());
            continue;
        }
        try {
            t.appendFrom(source);
            ADD_FAILURE() << "appended";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Argument);
            EXPECT_EQ(std::string(e.what()), target + ": record " + std::to_string(c.record) + " of " + source + ": " +
                                                 c.refusal + "; nothing was appended");
        }
        // Values are checked for the whole source before anything is written, so even a fitting
        // first record is not there.
        EXPECT_EQ(t.recCount(), 0u);
    }
}

TEST_F(TableTest, CopyStructureGivesAnEmptyTableOfTheSameFields) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    // The source needs a record, or the empty copy would prove nothing.
    fill(t, {"a"});
    t.copyStructure(dir.file("EMPTY.DBF"));
    Table e(dir.file("EMPTY.DBF"));
    EXPECT_EQ(e.recCount(), 0u);
    ASSERT_EQ(e.fields().size(), t.fields().size());
    for (std::size_t i = 0; i < e.fields().size(); ++i) {
        EXPECT_EQ(e.fields()[i].name, t.fields()[i].name);
        EXPECT_EQ(e.fields()[i].type, t.fields()[i].type);
        EXPECT_EQ(e.fields()[i].length, t.fields()[i].length);
        EXPECT_EQ(e.fields()[i].decimals, t.fields()[i].decimals);
    }
}

TEST_F(TableTest, OtherExtensionsKeepTheirMemoFileBeside) {
    const std::string path = dir.file("EXPORT.PED");
    Table::create(path, sampleFields());
    EXPECT_TRUE(std::filesystem::exists(dir.file("EXPORT.FPT")));
    {
        Table t(path);
        t.append();
        // There is no commit: the destructor writes the pending memo when the block ends, and the
        // next open reads it.
        t.put("INFO", Value::memo("Projektbeschreibung"));
    }
    Table t(path, {true, true});
    t.goTop();
    EXPECT_EQ(t.get("INFO").asText(), "Projektbeschreibung");
    // The table must be closed first, because erase() refuses a file that is still open. erase()
    // then removes the memo file along with the table.
    t.close();
    Table::erase(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(dir.file("EXPORT.FPT")));
}

TEST_F(TableTest, ExclusiveAndSharedOpensExcludeEachOtherInOneProcess) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    {
        Table a(path);
        EXPECT_THROW(Table(path, {false}), Error);
        Table b(path); // a second shared user is fine
        EXPECT_THROW(Table::erase(path), Error);
    }
    Table ex(path, {false});
    EXPECT_THROW(Table(path, {true}), Error);
}

TEST_F(TableTest, TwoTablesOfOneProcessSeeEachOthersWritesAndLocks) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table a(path), b(path);
    fill(a, {"a", "b"});
    a.unlock();
    EXPECT_EQ(b.recCount(), 2u);
    ASSERT_TRUE(a.lockRecord(1));
    EXPECT_FALSE(b.lockRecord(1));
    EXPECT_FALSE(b.lockFile());
    EXPECT_TRUE(b.lockRecord(2));
    a.goTo(1);
    a.put("NAME", Value::text("changed"));
    // Unlocking writes the pending name before others can lock the record, so b reads the new
    // value without a commit by a.
    a.unlock();
    EXPECT_TRUE(b.lockFile()); // b's own record lock does not stand in its way
    b.unlock();
    b.goTo(1);
    EXPECT_EQ(b.get("NAME").trimmed(), "changed");
    // File and record locks exclude each other in both directions: a record lock held by a stopped
    // b's file lock above, and this file lock stops a's record lock.
    EXPECT_TRUE(b.lockFile());
    EXPECT_FALSE(a.lockRecord(2));
    b.unlock();
    EXPECT_TRUE(a.lockRecord(2));
    // Closing one of them keeps the other's locks (one descriptor per process).
    b.close();
    EXPECT_TRUE(a.isLocked(2));
    Table c(path);
    EXPECT_FALSE(c.lockRecord(2));
}

TEST_F(TableTest, ACutOffAppendLeavesTheCompleteRecordsReadable) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NR", 'N', 3}});
    {
        Table t(path);
        fill(t, {"one", "two", "three"});
    }
    // A crash in the middle of the fourth append: count already 4, half a record written.
    std::string bytes = readAll(path);
    bytes.pop_back(); // the end-of-file mark
    // These 7 bytes are half of a 14-byte record (mark 1, name 10, number 3): the mark and the
    // first six places of the name.
    bytes += " four  ";
    // The record count is a little-endian number starting at offset 4; for so small a count the
    // low byte is enough.
    bytes[4] = 4;
    // The temporary stream closes at the end of this statement, so the damaged file is complete on
    // disk before the table opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Table t(path);
    // The count in the header says 4, but only records that lie whole in the file are counted.
    EXPECT_EQ(t.recCount(), 3u);
    EXPECT_EQ(names(t), (std::vector<std::string>{"one", "two", "three"}));
    fill(t, {"four"});
    t.close();
    Table again(path);
    EXPECT_EQ(names(again), (std::vector<std::string>{"one", "two", "three", "four"}));
    // The new record takes the place of the fragment: 97 bytes of header, four records of 14 and
    // the end mark make 154, with no stray bytes between.
    EXPECT_EQ(std::filesystem::file_size(path), 32u + 2 * 32 + 1 + 4u * 14 + 1);
}

TEST_F(TableTest, EvaluateWorksOnTheCurrentRecord) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, sampleFields());
    Table t(path);
    fill(t, {"Müller"});
    EXPECT_EQ(t.evaluate("UPPER(TRIM(NAME)) + '/' + STR(NR,3)").asText(), "MÜLLER/  1");
    // The xBase = compares texts only up to the length of the right side, so a prefix matches the
    // padded name.
    EXPECT_TRUE(t.evaluate("NAME = 'Mü'").asLogical());
    EXPECT_THROW(t.evaluate("BOGUS(1)"), Error);
}

} // namespace

// A planner's single save waits for the disk; the records of one operation
// wait once, at its end, however many there are.
TEST_F(TableTest, AnOperationWaitsForTheDiskOnceHoweverManyRecordsItCommits) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}});
    {
        // The index is created under an exclusive open, and the table is then opened shared, so
        // each commit below also has index changes to bring to disk.
        Table t(path, {false, false, "DBFCDX"});
        t.createOrder("NAME", "NAME");
    }
    Table t(path);
    const auto commits = [&](int records) {
        // The counter belongs to the process and keeps growing, so only the difference across the
        // operation means anything.
        const auto before = disk::syncCount();
        // While this object lives, commitToDisk() leaves the waiting to it; finish() then syncs
        // each file touched once, whatever the number of records.
        disk::Operation operation;
        for (int i = 0; i < records; ++i) {
            t.append();
            t.put("NAME", Value::text("n" + std::to_string(i)));
            t.put("NOTE", Value::memo("note " + std::to_string(i)));
            t.commitToDisk();
        }
        operation.finish();
        return disk::syncCount() - before;
    };
    EXPECT_EQ(commits(10), 3u) << "the table, its memo file and its index, once each";
    EXPECT_EQ(commits(40), 3u);
    const auto before = disk::syncCount();
    t.append();
    t.put("NAME", Value::text("single"));
    t.commitToDisk();
    // No memo was put this time, so the memo file needs no sync and two files remain.
    EXPECT_EQ(disk::syncCount() - before, 2u) << "a single save waits at once (the table and its index)";
    EXPECT_EQ(t.recCount(), 51u);
}
