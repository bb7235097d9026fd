// libFuzzer target for the table engine.
// - Readers: the input damages one file of a small valid table set (DBF
//   with FPT memo and CDX, or a dBase III table with DBT memo and NTX
//   order); the table is then opened, walked in every order, its memos
//   read, a key sought and the indexes checked. Every failure must be an
//   xbase::Error.
// - Changes: the input is a run of appends, key changes and records leaving
//   and entering a conditional order of long keys (C(200), whose leaf pages
//   hold few keys and whose compression changes with the neighbours); the
//   orders must check whole and hold exactly what a model says, and no
//   error may occur.
#include "platform/xbase/table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace xbase;

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string pristine[6]; // DBF, FPT, CDX, NTX-table DBF, DBT, NTX
    std::string longKeys[2]; // DBF and CDX of the long-key table
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const char* const kNames[6] = {"T.DBF", "T.FPT", "T.CDX", "N.DBF", "N.DBT", "NAME.NTX"};

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        std::string pattern = (std::filesystem::temp_directory_path() / "xbase-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        x.dir = pattern;
        const std::string t = (x.dir / "T.DBF").string();
        Table::create(t, {{"NAME", 'C', 12}, {"NR", 'N', 6, 1}, {"D", 'D', 8}, {"OK", 'L', 1}, {"INFO", 'M', 10}});
        {
            Table tab(t, {false});
            for (int i = 0; i < 120; ++i) {
                tab.append();
                tab.put("NAME", Value::text("Näme " + std::to_string(i * 37 % 120)));
                tab.put("NR", Value::number(i * 1.5 - 40));
                tab.put("D", Value::date(i % 3 ? "20240115" : ""));
                tab.put("OK", Value::logical(i % 2));
                if (i % 4 == 0)
                    tab.put("INFO", Value::memo("Notiz " + std::to_string(i)));
            }
            tab.createOrder("NAME", "UPPER(NAME)");
            tab.createOrder("NR", "NR");
            tab.createOrder("ND", "STR(NR,6,1)+DTOS(D)");
        }
        const std::string n = (x.dir / "N.DBF").string();
        Table::create(n, {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, "DBFNTX");
        {
            Table tab(n, {false, false, "DBFNTX"});
            for (int i = 0; i < 150; ++i) {
                tab.append();
                tab.put("NAME", Value::text("p" + std::to_string(i * 13 % 150)));
                if (i % 5 == 0)
                    tab.put("INFO", Value::memo(std::string(600, 'a' + i % 26)));
            }
            tab.createOrder("NAME", "NAME");
        }
        for (int i = 0; i < 6; ++i)
            x.pristine[i] = readAll(x.dir / kNames[i]);
        const std::string l = (x.dir / "L.DBF").string();
        Table::create(l, {{"K", 'C', 200}, {"IN", 'L', 1}});
        {
            Table tab(l, {false});
            tab.createOrder("K", "K", {}, "IN");
            tab.createOrder("U", "UPPER(K)");
        }
        x.longKeys[0] = readAll(x.dir / "L.DBF");
        x.longKeys[1] = readAll(x.dir / "L.CDX");
        return x;
    }();
    return f;
}

void exercise(Table& t) {
    for (std::size_t o = 0; o <= t.orderCount(); ++o) {
        t.setOrder(static_cast<int>(o));
        int steps = 0;
        for (t.goTop(); !t.eof() && steps < 400; t.skip(), ++steps)
            for (int f = 0; f < t.fieldCount(); ++f)
                t.get(f);
        for (t.goBottom(); !t.bof() && !t.eof() && steps < 800; t.skip(-1), ++steps)
            t.get(0);
    }
    if (t.orderCount() > 0) {
        t.setOrder(1);
        t.seek(Value::text("P"), SeekMode::Soft);
    }
    t.verifyIndexes();
}

// A key of the long-key table from one input byte: a run of one of two
// letters, of one of a few lengths (so that keys often share long fronts),
// perhaps blanks up to near the end, then up to three equal letters.
std::string longKey(std::uint8_t b) {
    static const std::size_t kRuns[8] = {0, 1, 2, 60, 150, 190, 198, 200};
    std::string k(kRuns[b & 7], static_cast<char>('A' + ((b >> 3) & 1)));
    if (b & 0x10)
        k.resize(std::max<std::size_t>(k.size(), 192), ' ');
    k.append(std::size_t((b >> 5) & 3), static_cast<char>('A' + ((b >> 7) & 1)));
    k.resize(std::min<std::size_t>(k.size(), 200));
    return k;
}

// The two orders against the model: every record in U, those with IN in K.
void checkLongKeys(Table& t, const std::map<std::uint32_t, std::pair<std::string, bool>>& model) {
    t.verifyIndexes();
    for (const char* order : {"K", "U"}) {
        std::vector<std::pair<std::string, std::uint32_t>> expected, walked;
        for (const auto& [r, v] : model)
            if (v.second || order[0] == 'U') {
                std::string k = v.first;
                k.resize(200, ' ');
                expected.emplace_back(k, r);
            }
        std::sort(expected.begin(), expected.end());
        t.setOrder(order);
        for (t.goTop(); !t.eof(); t.skip())
            walked.emplace_back(t.get("K").asText(), t.recNo());
        if (walked != expected)
            std::abort();
    }
}

// Changes to the long-key table as the input says, two bytes a change:
// what to do (bits 0-1: append, append, change the key, flip IN; bit 2:
// IN of an appended record; bit 3: commit and check afterwards; bits 4-7:
// which record, counted back from the last) and the key.
void changeLongKeys(const std::uint8_t* data, std::size_t size) {
    Fixture& fx = fixture();
    std::ofstream(fx.dir / "L.DBF", std::ios::binary | std::ios::trunc) << fx.longKeys[0];
    std::ofstream(fx.dir / "L.CDX", std::ios::binary | std::ios::trunc) << fx.longKeys[1];
    const bool shared = size > 0 && (data[0] & 1);
    std::map<std::uint32_t, std::pair<std::string, bool>> model;
    try {
        Table t((fx.dir / "L.DBF").string(), {shared});
        for (std::size_t i = 1; i + 1 < size && i < 1 + 2 * 400; i += 2) {
            const std::uint8_t op = data[i];
            const std::string key = longKey(data[i + 1]);
            if (op % 4 < 2 || model.empty()) {
                t.append(); // locks the new record when shared
                t.put("K", Value::text(key));
                t.put("IN", Value::logical(op & 4));
                model[t.recNo()] = {key, (op & 4) != 0};
            } else {
                const std::uint32_t count = static_cast<std::uint32_t>(model.size());
                const std::uint32_t r = count - (op >> 4) % count;
                t.goTo(r);
                if (!t.lockRecord())
                    std::abort();
                if (op % 4 == 2) {
                    t.put("K", Value::text(key));
                    model[r].first = key;
                } else {
                    model[r].second = !model[r].second;
                    t.put("IN", Value::logical(model[r].second));
                }
            }
            t.unlock();
            if (op & 8) {
                t.commit();
                checkLongKeys(t, model);
            }
        }
        t.commit();
        checkLongKeys(t, model);
        t.close();
        Table again((fx.dir / "L.DBF").string(), {false});
        checkLongKeys(again, model);
    } catch (const Error&) {
        std::abort(); // the files were whole: any error is a fault of the engine
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& fx = fixture();
    if (size < 1)
        return 0;
    if (data[0] % 7 == 6) {
        changeLongKeys(data + 1, size - 1);
        return 0;
    }
    const int target = data[0] % 7;
    const bool patchMode = data[0] & 0x80;
    for (int i = 0; i < 6; ++i)
        std::ofstream(fx.dir / kNames[i], std::ios::binary | std::ios::trunc) << fx.pristine[i];
    std::string damaged = fx.pristine[target];
    if (patchMode) {
        // Triples (offset high, offset low, byte) patch the valid file.
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t offset = ((std::size_t(data[i]) << 8) | data[i + 1]) % (damaged.size() + 1);
            if (offset < damaged.size())
                damaged[offset] = static_cast<char>(data[i + 2]);
        }
    } else {
        damaged.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    std::ofstream(fx.dir / kNames[target], std::ios::binary | std::ios::trunc) << damaged;
    try {
        if (target < 3) {
            Table t((fx.dir / "T.DBF").string(), {false});
            exercise(t);
        } else {
            Table t((fx.dir / "N.DBF").string(), {false, false, "DBFNTX"});
            t.addIndex((fx.dir / "NAME.NTX").string());
            exercise(t);
        }
    } catch (const Error&) {
        // a clear error is the expected answer to a damaged file
    }
    return 0;
}
