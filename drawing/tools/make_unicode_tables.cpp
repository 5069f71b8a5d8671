// Writes the compact source tables of the Unicode character table (unicode_table_build.h) as a
// C++ include, from the Unicode Character Database's UnicodeData.txt. It works out what every
// BMP code point's record must hold, encodes that in the tables' shapes, runs the program's own
// build over the result and fails unless every record comes out as the database says.
//
//   make_unicode_tables UnicodeData.txt output.inc
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/unicode/unicode_table_build.h"

namespace {

using zt::CasedRange;
using zt::CategoryRange;
using zt::CombiningRun;
using zt::DeltaRecord;
using zt::IrregularLowercaseRecord;
using zt::TitleCaseRecord;
using zt::UnicodeCharInfo;
using zt::unicodeTableSize;

// What the database says of one code point.
struct Entry {
    std::string category = "Cn";
    int32_t combiningClass = 0;
    std::vector<uint32_t> canonical; // the canonical decomposition mapping, one level
    std::optional<uint32_t> upper, lower;
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

std::optional<uint32_t> hex(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(s, nullptr, 16));
}

bool readDatabase(const char* path, std::vector<Entry>& out) {
    std::ifstream in(path);
    if (!in) return false;
    out.assign(unicodeTableSize, Entry{});
    std::string line;
    std::optional<uint32_t> rangeStart;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split(line, ';');
        if (f.size() < 15) continue;
        const uint32_t cp = *hex(f[0]);
        Entry e;
        e.category = f[2];
        e.combiningClass = std::stoi(f[3]);
        if (!f[5].empty() && f[5][0] != '<')
            for (const std::string& part : split(f[5], ' '))
                if (auto v = hex(part)) e.canonical.push_back(*v);
        e.upper = hex(f[12]);
        e.lower = hex(f[13]);
        // Ranges are given by their first and last entries.
        if (f[1].ends_with(", First>")) {
            rangeStart = cp;
            continue;
        }
        const uint32_t first = f[1].ends_with(", Last>") && rangeStart ? *rangeStart : cp;
        rangeStart.reset();
        for (uint32_t c = first; c <= cp && c < static_cast<uint32_t>(unicodeTableSize); ++c) out[c] = e;
    }
    return true;
}

uint8_t classOf(const std::string& gc) {
    switch (gc[0]) {
    case 'L':
        return zt::unicodeLetter;
    case 'M':
        return zt::unicodeMark;
    case 'N':
        return gc == "Nd" ? zt::unicodeDigit : zt::unicodeOtherNumber;
    case 'P':
        return zt::unicodePunctuation;
    case 'S':
        return zt::unicodeSymbol;
    case 'Z':
        return zt::unicodeSeparator;
    default:
        return gc == "Cc" || gc == "Cf" ? zt::unicodeSeparator : zt::unicodeUnassigned;
    }
}

// Everything a record must hold after the build.
struct Targets {
    std::vector<uint8_t> category;
    std::vector<char16_t> upper, lower;
    std::vector<bool> isUpper, isTitle, composes, caseRoundTrip;
    std::vector<uint8_t> combiningClass;
    std::vector<std::vector<char16_t>> decomposition, titleForms;
    std::vector<std::vector<zt::UnicodeComposition>> compositions;
};

Targets targetsOf(const std::vector<Entry>& db) {
    const auto n = static_cast<std::size_t>(unicodeTableSize);
    Targets t;
    t.category.resize(n);
    t.upper.resize(n);
    t.lower.resize(n);
    t.isUpper.resize(n);
    t.isTitle.resize(n);
    t.composes.resize(n);
    t.caseRoundTrip.resize(n);
    t.combiningClass.resize(n);
    t.decomposition.resize(n);
    t.titleForms.resize(n);
    t.compositions.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        const Entry& e = db[c];
        t.category[c] = classOf(e.category);
        t.isUpper[c] = e.category == "Lu";
        t.isTitle[c] = e.category == "Lt";
        t.combiningClass[c] = t.category[c] == zt::unicodeMark ? static_cast<uint8_t>(e.combiningClass) : 0;
        // Letters that are a character and a combining mark, both in the plane.
        const std::vector<uint32_t>& d = e.canonical;
        if (t.category[c] == zt::unicodeLetter && d.size() == 2 && d[0] < n && d[1] < n &&
            classOf(db[d[1]].category) == zt::unicodeMark)
            t.decomposition[c] = {static_cast<char16_t>(d[0]), static_cast<char16_t>(d[1])};
    }
    for (std::size_t c = 0; c < n; ++c)
        if (t.decomposition[c].size() == 2) {
            t.composes[t.decomposition[c][1]] = true;
            t.compositions[t.decomposition[c][1]].push_back({t.decomposition[c][0], static_cast<char16_t>(c)});
        }
    for (std::size_t c = 0; c < n; ++c) {
        const bool identity = t.category[c] == zt::unicodeUnassigned || t.composes[c];
        t.upper[c] = static_cast<char16_t>(!identity && db[c].upper ? *db[c].upper : c);
        t.lower[c] = static_cast<char16_t>(!identity && db[c].lower ? *db[c].lower : c);
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (!t.isTitle[c]) continue;
        for (char16_t form : {t.upper[c], t.lower[c]})
            if (form != c) t.titleForms[form] = {static_cast<char16_t>(c)};
    }
    for (std::size_t c = 0; c < n; ++c)
        t.caseRoundTrip[c] = t.category[c] == zt::unicodeLetter && !t.isTitle[c] && t.upper[c] != t.lower[c] &&
                             t.upper[t.lower[c]] == t.upper[c] && t.lower[t.upper[c]] == t.lower[c];
    return t;
}

// The tables, as the include lists them.
struct Tables {
    std::vector<CasedRange> cased;
    std::vector<int16_t> deltas;
    std::vector<DeltaRecord> deltaRecords;
    std::vector<uint16_t> stream;
    std::vector<TitleCaseRecord> titles;
    std::vector<IrregularLowercaseRecord> irregular;
    std::array<std::vector<CategoryRange>, zt::categoryListCount> lists;
    std::vector<CombiningRun> runs;

    zt::UnicodeSourceTables sources() const {
        return {cased,
                deltas,
                deltaRecords,
                stream,
                titles,
                irregular,
                {lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], lists[6], lists[7]},
                runs};
    }
};

std::vector<CasedRange> encodeCased(const std::vector<int32_t>& points) {
    std::vector<CasedRange> out;
    for (std::size_t i = 0; i < points.size();) {
        const int32_t step = i + 1 < points.size() && points[i + 1] - points[i] == 2 ? 2 : 1;
        std::size_t j = i + 1;
        while (j < points.size() && points[j] - points[j - 1] == step && j - i < zt::casedRangeCountMask) ++j;
        const auto count = static_cast<uint8_t>(j - i);
        out.push_back({static_cast<uint16_t>(points[i]),
                       static_cast<uint8_t>(count | (step == 2 && count > 1 ? zt::casedRangeEverySecond : 0))});
        i = j;
    }
    return out;
}

// Ranges over every code point that must be in a list, merged across those that may be.
std::vector<CategoryRange> encodeRanges(const std::function<bool(int32_t)>& must,
                                        const std::function<bool(int32_t)>& may) {
    std::vector<CategoryRange> out;
    int32_t start = -1, lastMust = -1;
    auto close = [&] {
        for (int32_t s = start; s >= 0 && s <= lastMust; s += 0xFFFF)
            out.push_back({static_cast<uint16_t>(s), static_cast<uint16_t>(std::min(lastMust - s + 1, 0xFFFF))});
        start = lastMust = -1;
    };
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        if (must(c)) {
            if (start < 0) start = c;
            lastMust = c;
        } else if (!may(c) && start >= 0) {
            close();
        }
    }
    if (start >= 0) close();
    return out;
}

bool plan(const Targets& t, Tables& out) {
    const int32_t n = unicodeTableSize;
    std::vector<bool> cased(n), irregular(n), title(n);
    for (int32_t c = 0; c < n; ++c) {
        title[c] = t.isTitle[c];
        cased[c] = !title[c] && t.lower[c] != c;
        if (cased[c] && t.upper[c] != c) {
            std::fprintf(stderr, "U+%04X maps both ways without being a title-case letter\n", c);
            return false;
        }
    }
    // The record the case partners step would copy onto each code point: from the first
    // uppercase or title-case letter that lowers to it.
    std::vector<int32_t> source(n, -1);
    for (int32_t c = 0; c < n; ++c)
        if ((cased[c] || title[c]) && t.lower[c] != c && source[t.lower[c]] < 0) source[t.lower[c]] = c;
    auto lowered = [&](std::vector<char16_t> d) {
        if (d.size() == 2) d[0] = t.lower[d[0]];
        return d;
    };
    std::vector<bool> addedCased(n);
    for (int32_t c = 0; c < n; ++c) {
        if (cased[c] || title[c] || t.category[c] == zt::unicodeUnassigned) continue;
        const int32_t x = source[c];
        if (x >= 0 && t.upper[x] == t.upper[c] && t.lower[c] == c &&
            lowered(t.decomposition[x]) == t.decomposition[c] && t.titleForms[x] == t.titleForms[c])
            continue;
        // Otherwise the copy is kept off by an upper form set beforehand, and a decomposition
        // comes from the stream, which only reaches cased code points.
        if (x >= 0 || t.upper[c] != c) {
            if (t.lower[c] != c) {
                std::fprintf(stderr, "U+%04X lowers to another character and cannot be irregular\n", c);
                return false;
            }
            irregular[c] = true;
        }
        if (!t.decomposition[c].empty()) addedCased[c] = true;
    }

    std::vector<int32_t> casedPoints;
    for (int32_t c = 0; c < n; ++c)
        if (cased[c] || addedCased[c]) casedPoints.push_back(c);
    out.cased = encodeCased(casedPoints);

    std::map<int16_t, uint8_t> deltaIndex;
    for (int32_t c : casedPoints) {
        const auto delta = static_cast<int16_t>(static_cast<uint16_t>(t.lower[c] - c));
        auto [it, added] = deltaIndex.emplace(delta, static_cast<uint8_t>(out.deltas.size() + 1));
        if (added) {
            if (out.deltas.size() == 255) {
                std::fprintf(stderr, "more than 255 case deltas\n");
                return false;
            }
            out.deltas.push_back(delta);
        }
        if (!out.deltaRecords.empty() && out.deltaRecords.back().deltaIndex == it->second &&
            out.deltaRecords.back().count < 255)
            ++out.deltaRecords.back().count;
        else
            out.deltaRecords.push_back({it->second, 1});
    }

    for (std::size_t i = 0; i < casedPoints.size();) {
        std::size_t skip = 0;
        while (i < casedPoints.size() && t.decomposition[casedPoints[i]].empty() && skip < 0xFFFF) ++i, ++skip;
        out.stream.push_back(static_cast<uint16_t>(skip));
        if (i == casedPoints.size()) break;
        std::size_t groupStart = i;
        while (i < casedPoints.size() && !t.decomposition[casedPoints[i]].empty() && i - groupStart < 0xFFFF) ++i;
        out.stream.push_back(static_cast<uint16_t>(i - groupStart));
        for (std::size_t k = groupStart; k < i; ++k)
            for (char16_t v : t.decomposition[casedPoints[k]]) out.stream.push_back(v);
        if (i == casedPoints.size()) out.stream.push_back(0);
    }
    if (out.stream.empty()) out.stream.push_back(0);

    for (int32_t c = 0; c < n; ++c) {
        if (title[c]) {
            const std::vector<char16_t>& d = t.decomposition[c];
            const char16_t first = d.empty() ? 0 : d[0], second = d.empty() ? 0 : d[1];
            out.titles.push_back({static_cast<uint16_t>(c), t.upper[c], t.lower[c], first, second});
        }
        if (irregular[c]) out.irregular.push_back({static_cast<uint16_t>(c), t.upper[c]});
    }

    // The lists set what the steps before them have not: a trial build without them tells.
    std::vector<UnicodeCharInfo> trial(n);
    zt::runUnicodeBuild(trial.data(), out.sources());
    auto isLetter = [&](int32_t c) { return t.category[c] == zt::unicodeLetter; };
    auto done = [&](int32_t c, bool upper) {
        return trial[c].category == zt::unicodeLetter && trial[c].isUpper == upper;
    };
    out.lists[0] = encodeRanges([&](int32_t c) { return isLetter(c) && !t.isUpper[c] && !done(c, false); },
                                [&](int32_t c) { return isLetter(c) && !t.isUpper[c]; });
    out.lists[1] = encodeRanges([&](int32_t c) { return isLetter(c) && t.isUpper[c] && !done(c, true); },
                                [&](int32_t c) { return isLetter(c) && t.isUpper[c]; });
    for (uint8_t k = zt::unicodeMark; k <= zt::unicodeSeparator; ++k)
        out.lists[k] = encodeRanges([&](int32_t c) { return t.category[c] == k; }, [](int32_t) { return false; });

    for (int32_t c = 0; c < n; ++c) {
        if (t.category[c] != zt::unicodeMark) continue;
        if (!out.runs.empty() && out.runs.back().combiningClass == t.combiningClass[c] &&
            out.runs.back().count < 0xFFFF)
            ++out.runs.back().count;
        else
            out.runs.push_back({1, t.combiningClass[c]});
    }
    return true;
}

bool verify(const Targets& t, const Tables& tables) {
    std::vector<UnicodeCharInfo> built(unicodeTableSize);
    zt::runUnicodeBuild(built.data(), tables.sources());
    int32_t failures = 0;
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        const UnicodeCharInfo& b = built[c];
        const bool ok = b.upper == t.upper[c] && b.lower == t.lower[c] && b.category == t.category[c] &&
                        b.composes == t.composes[c] && b.isUpper == (t.isUpper[c] && t.category[c] == 1) &&
                        b.isTitle == t.isTitle[c] && b.caseRoundTrip == t.caseRoundTrip[c] &&
                        b.assigned == (t.category[c] != 0) && b.combiningClass == t.combiningClass[c] &&
                        b.decomposition == t.decomposition[c] && b.titleForms == t.titleForms[c] &&
                        b.compositions == t.compositions[c];
        if (!ok && ++failures <= 20) std::fprintf(stderr, "U+%04X does not come out as the database says\n", c);
    }
    return failures == 0;
}

template <typename T, typename Format>
void writeArray(FILE* out, const char* type, const char* name, const std::vector<T>& items, Format format) {
    std::fprintf(out, "// %zu entries.\nconstexpr %s %s[] = {", items.size(), type, name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::fprintf(out, "%s", i % 8 == 0 ? "\n   " : "");
        std::fprintf(out, " %s,", format(items[i]).c_str());
    }
    std::fprintf(out, "\n};\n\n");
}

std::string hex4(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

bool write(const char* path, const char* source, const Tables& t) {
    FILE* out = std::fopen(path, "w");
    if (!out) return false;
    std::fprintf(out, "// Generated by make_unicode_tables from %s: do not edit.\n\n", source);
    writeArray(out, "CasedRange", "casedRangeTable", t.cased,
               [](const CasedRange& r) { return "{" + hex4(r.start) + ", " + std::to_string(r.packed) + "}"; });
    writeArray(out, "int16_t", "caseDeltaTable", t.deltas, [](int16_t d) { return std::to_string(d); });
    writeArray(out, "DeltaRecord", "deltaRecordTable", t.deltaRecords, [](const DeltaRecord& r) {
        return "{" + std::to_string(r.deltaIndex) + ", " + std::to_string(r.count) + "}";
    });
    writeArray(out, "uint16_t", "decompositionStreamTable", t.stream, [](uint16_t v) { return hex4(v); });
    writeArray(out, "TitleCaseRecord", "titleCaseTable", t.titles, [](const TitleCaseRecord& r) {
        return "{" + hex4(r.codePoint) + ", " + hex4(r.upper) + ", " + hex4(r.lower) + ", " + hex4(r.first) + ", " +
               hex4(r.second) + "}";
    });
    writeArray(out, "IrregularLowercaseRecord", "irregularLowercaseTable", t.irregular,
               [](const IrregularLowercaseRecord& r) { return "{" + hex4(r.codePoint) + ", " + hex4(r.upper) + "}"; });
    const char* listNames[] = {"letterRangeTable", "uppercaseRangeTable",   "markRangeTable",
                               "digitRangeTable",  "otherNumberRangeTable", "punctuationRangeTable",
                               "symbolRangeTable", "separatorRangeTable"};
    for (std::size_t i = 0; i < t.lists.size(); ++i)
        writeArray(out, "CategoryRange", listNames[i], t.lists[i],
                   [](const CategoryRange& r) { return "{" + hex4(r.start) + ", " + std::to_string(r.count) + "}"; });
    writeArray(out, "CombiningRun", "combiningRunTable", t.runs, [](const CombiningRun& r) {
        return "{" + std::to_string(r.count) + ", " + std::to_string(r.combiningClass) + "}";
    });
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_unicode_tables UnicodeData.txt output.inc\n");
        return 2;
    }
    std::vector<Entry> db;
    if (!readDatabase(argv[1], db)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const Targets targets = targetsOf(db);
    Tables tables;
    if (!plan(targets, tables) || !verify(targets, tables)) return 1;
    if (!write(argv[2], argv[1], tables)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
