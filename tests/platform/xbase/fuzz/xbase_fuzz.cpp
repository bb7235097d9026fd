// libFuzzer target for the readers of the table engine: the input damages
// one file of a small valid table set (DBF with FPT memo and CDX, or a
// dBase III table with DBT memo and NTX order); the table is then opened,
// walked in every order, its memos read, a key sought and the indexes
// checked. Every failure must be an xbase::Error.
#include "platform/xbase/table.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace xbase;

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string pristine[6]; // DBF, FPT, CDX, NTX-table DBF, DBT, NTX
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& fx = fixture();
    if (size < 1)
        return 0;
    const int target = data[0] % 6;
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
