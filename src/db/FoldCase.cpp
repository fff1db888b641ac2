/*
 * Orders texts without regard to letter case, both for Qt code through compareFolded and as a
 * SQLite collation installed by registerFoldCase. Each text is read one code point at a time, by
 * Utf8Chars for SQLite's bytes or by Utf16Chars for a QString, and both readers turn malformed
 * input into U+FFFD. Folded then lowers each character: ASCII letters directly, characters listed
 * in kFullFoldings into two or three characters, and every other character through Qt's simple
 * folding. compare walks two folded streams in step, so the same characters get the same order
 * from SQLite and from Qt code.
 */
#include "db/FoldCase.h"

#include "db/Handle.h"

#include <algorithm>
#include <array>

namespace db {

namespace {

// The characters whose full folding is more than one character (status F of
// Unicode's case folding, all in the Basic Multilingual Plane). Every other
// character folds as Qt's simple folding does.
struct FullFolding {
    char16_t from;
    std::array<char16_t, 3> to;  // ends early at a 0
};

// Kept sorted by from, because fullFolding finds entries with lower_bound; an entry out of order
// would not be found.
constexpr FullFolding kFullFoldings[] = {
    {0x00DF, {0x0073, 0x0073}}, {0x0130, {0x0069, 0x0307}}, {0x0149, {0x02BC, 0x006E}},
    {0x01F0, {0x006A, 0x030C}}, {0x0390, {0x03B9, 0x0308, 0x0301}}, {0x03B0, {0x03C5, 0x0308, 0x0301}},
    {0x0587, {0x0565, 0x0582}}, {0x1E96, {0x0068, 0x0331}}, {0x1E97, {0x0074, 0x0308}},
    {0x1E98, {0x0077, 0x030A}}, {0x1E99, {0x0079, 0x030A}}, {0x1E9A, {0x0061, 0x02BE}},
    {0x1E9E, {0x0073, 0x0073}}, {0x1F50, {0x03C5, 0x0313}}, {0x1F52, {0x03C5, 0x0313, 0x0300}},
    {0x1F54, {0x03C5, 0x0313, 0x0301}}, {0x1F56, {0x03C5, 0x0313, 0x0342}}, {0x1F80, {0x1F00, 0x03B9}},
    {0x1F81, {0x1F01, 0x03B9}}, {0x1F82, {0x1F02, 0x03B9}}, {0x1F83, {0x1F03, 0x03B9}},
    {0x1F84, {0x1F04, 0x03B9}}, {0x1F85, {0x1F05, 0x03B9}}, {0x1F86, {0x1F06, 0x03B9}},
    {0x1F87, {0x1F07, 0x03B9}}, {0x1F88, {0x1F00, 0x03B9}}, {0x1F89, {0x1F01, 0x03B9}},
    {0x1F8A, {0x1F02, 0x03B9}}, {0x1F8B, {0x1F03, 0x03B9}}, {0x1F8C, {0x1F04, 0x03B9}},
    {0x1F8D, {0x1F05, 0x03B9}}, {0x1F8E, {0x1F06, 0x03B9}}, {0x1F8F, {0x1F07, 0x03B9}},
    {0x1F90, {0x1F20, 0x03B9}}, {0x1F91, {0x1F21, 0x03B9}}, {0x1F92, {0x1F22, 0x03B9}},
    {0x1F93, {0x1F23, 0x03B9}}, {0x1F94, {0x1F24, 0x03B9}}, {0x1F95, {0x1F25, 0x03B9}},
    {0x1F96, {0x1F26, 0x03B9}}, {0x1F97, {0x1F27, 0x03B9}}, {0x1F98, {0x1F20, 0x03B9}},
    {0x1F99, {0x1F21, 0x03B9}}, {0x1F9A, {0x1F22, 0x03B9}}, {0x1F9B, {0x1F23, 0x03B9}},
    {0x1F9C, {0x1F24, 0x03B9}}, {0x1F9D, {0x1F25, 0x03B9}}, {0x1F9E, {0x1F26, 0x03B9}},
    {0x1F9F, {0x1F27, 0x03B9}}, {0x1FA0, {0x1F60, 0x03B9}}, {0x1FA1, {0x1F61, 0x03B9}},
    {0x1FA2, {0x1F62, 0x03B9}}, {0x1FA3, {0x1F63, 0x03B9}}, {0x1FA4, {0x1F64, 0x03B9}},
    {0x1FA5, {0x1F65, 0x03B9}}, {0x1FA6, {0x1F66, 0x03B9}}, {0x1FA7, {0x1F67, 0x03B9}},
    {0x1FA8, {0x1F60, 0x03B9}}, {0x1FA9, {0x1F61, 0x03B9}}, {0x1FAA, {0x1F62, 0x03B9}},
    {0x1FAB, {0x1F63, 0x03B9}}, {0x1FAC, {0x1F64, 0x03B9}}, {0x1FAD, {0x1F65, 0x03B9}},
    {0x1FAE, {0x1F66, 0x03B9}}, {0x1FAF, {0x1F67, 0x03B9}}, {0x1FB2, {0x1F70, 0x03B9}},
    {0x1FB3, {0x03B1, 0x03B9}}, {0x1FB4, {0x03AC, 0x03B9}}, {0x1FB6, {0x03B1, 0x0342}},
    {0x1FB7, {0x03B1, 0x0342, 0x03B9}}, {0x1FBC, {0x03B1, 0x03B9}}, {0x1FC2, {0x1F74, 0x03B9}},
    {0x1FC3, {0x03B7, 0x03B9}}, {0x1FC4, {0x03AE, 0x03B9}}, {0x1FC6, {0x03B7, 0x0342}},
    {0x1FC7, {0x03B7, 0x0342, 0x03B9}}, {0x1FCC, {0x03B7, 0x03B9}}, {0x1FD2, {0x03B9, 0x0308, 0x0300}},
    {0x1FD3, {0x03B9, 0x0308, 0x0301}}, {0x1FD6, {0x03B9, 0x0342}}, {0x1FD7, {0x03B9, 0x0308, 0x0342}},
    {0x1FE2, {0x03C5, 0x0308, 0x0300}}, {0x1FE3, {0x03C5, 0x0308, 0x0301}}, {0x1FE4, {0x03C1, 0x0313}},
    {0x1FE6, {0x03C5, 0x0342}}, {0x1FE7, {0x03C5, 0x0308, 0x0342}}, {0x1FF2, {0x1F7C, 0x03B9}},
    {0x1FF3, {0x03C9, 0x03B9}}, {0x1FF4, {0x03CE, 0x03B9}}, {0x1FF6, {0x03C9, 0x0342}},
    {0x1FF7, {0x03C9, 0x0342, 0x03B9}}, {0x1FFC, {0x03C9, 0x03B9}}, {0xFB00, {0x0066, 0x0066}},
    {0xFB01, {0x0066, 0x0069}}, {0xFB02, {0x0066, 0x006C}}, {0xFB03, {0x0066, 0x0066, 0x0069}},
    {0xFB04, {0x0066, 0x0066, 0x006C}}, {0xFB05, {0x0073, 0x0074}}, {0xFB06, {0x0073, 0x0074}},
    {0xFB13, {0x0574, 0x0576}}, {0xFB14, {0x0574, 0x0565}}, {0xFB15, {0x0574, 0x056B}},
    {0xFB16, {0x057E, 0x0576}}, {0xFB17, {0x0574, 0x056D}},
};

const FullFolding* fullFolding(char32_t c)
{
    // Every from is a char16_t at or above the first entry's, so anything below it or beyond
    // 0xFFFF skips the search.
    if (c < kFullFoldings[0].from || c > 0xFFFF)
        return nullptr;
    const auto* end = std::end(kFullFoldings);
    const auto* found = std::lower_bound(std::begin(kFullFoldings), end, c,
                                         [](const FullFolding& f, char32_t x) { return f.from < x; });
    return found != end && found->from == c ? found : nullptr;
}

// Characters of UTF-8 text as SQLite hands it over. A byte that starts no
// valid sequence reads as U+FFFD on its own, so any bytes have one order.
class Utf8Chars {
public:
    // length is a byte count, so the text needs no terminator.
    Utf8Chars(const void* text, int length)
        : at_(static_cast<const unsigned char*>(text)), end_(at_ + length)
    {
    }

    bool next(char32_t& c)
    {
        if (at_ == end_)
            return false;
        const unsigned char lead = *at_++;
        c = lead;
        if (lead < 0x80)
            return true;
        int more = 0;
        char32_t min = 0;
        // A two-byte lead keeps its low five bits, and each continuation byte adds six: C3 A9
        // gives 0x03 << 6 | 0x29 = 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            more = 1;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            more = 2;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            more = 3;
            min = 0x10000;
        } else {
            // A stray continuation byte, or a lead of 0xF8 or above, is one U+FFFD that uses up
            // only that byte.
            c = 0xFFFD;
            return true;
        }
        // at_ moves past the continuation bytes only once all of them are valid. In E2 41 the lead
        // reads as U+FFFD and the 41 is then read again as 'A'.
        const unsigned char* rest = at_;
        for (int i = 0; i < more; ++i, ++rest) {
            if (rest == end_ || (*rest & 0xC0) != 0x80) {
                c = 0xFFFD;
                return true;
            }
            c = (c << 6) | (*rest & 0x3F);
        }
        at_ = rest;
        // Overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and surrogate
        // values read as U+FFFD, with all their bytes used up.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            c = 0xFFFD;
        return true;
    }

private:
    const unsigned char* at_;
    const unsigned char* end_;
};

// Characters of a QString; a lone surrogate reads as U+FFFD, as in UTF-8.
class Utf16Chars {
public:
    explicit Utf16Chars(QStringView text) : text_(text) {}

    bool next(char32_t& c)
    {
        if (at_ == text_.size())
            return false;
        const QChar unit = text_[at_++];
        c = unit.unicode();
        // A high surrogate followed by a low one is joined into a single code point. A lone
        // surrogate of either kind uses up one unit and reads as U+FFFD.
        if (unit.isHighSurrogate() && at_ < text_.size() && text_[at_].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text_[at_++]);
        else if (unit.isSurrogate())
            c = 0xFFFD;
        return true;
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

// The folded characters of a text, one at a time: no folded copy is made.
template <class Chars>
class Folded {
public:
    explicit Folded(Chars chars) : chars_(chars) {}

    bool next(char32_t& c)
    {
        // Characters still due from an earlier full folding are returned before any more input is
        // read.
        if (pending_ < pendingEnd_) {
            c = *pending_++;
            return true;
        }
        if (!chars_.next(c))
            return false;
        // ASCII is lowered here, without the table search or a call into Qt.
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else if (const FullFolding* full = fullFolding(c)) {
            c = full->to[0];
            pending_ = full->to.data() + 1;
            // The array ends at its first 0, so a two-character folding leaves one pending
            // character and a three-character folding leaves two.
            pendingEnd_ = std::find(pending_, full->to.data() + full->to.size(), char16_t(0));
        } else {
            c = QChar::toCaseFolded(c);
        }
        return true;
    }

private:
    Chars chars_;
    const char16_t* pending_ = nullptr;
    const char16_t* pendingEnd_ = nullptr;
};

template <class A, class B>
int compare(A a, B b)
{
    Folded<A> x(a);
    Folded<B> y(b);
    for (;;) {
        char32_t cx = 0;
        char32_t cy = 0;
        const bool more = x.next(cx);
        // One text ran out first, so it sorts first: "ab" against "ABC" gives -1, because "ab"
        // ends while "c" is still left.
        if (more != y.next(cy))
            return more ? 1 : -1;
        if (!more)
            return 0;
        // Folded code point values are compared as numbers, with no locale order.
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
}

// SQLite's comparison, on texts as UTF-8.
int compareUtf8(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    // The unused first parameter is the collation's user data, registered as nullptr.
    return compare(Utf8Chars(a, lengthA), Utf8Chars(b, lengthB));
}

}  // namespace

int compareFolded(QStringView a, QStringView b)
{
    return compare(Utf16Chars(a), Utf16Chars(b));
}

bool registerFoldCase(const QSqlDatabase& database)
{
    sqlite3* connection = sqliteHandle(database);
    // SQLITE_UTF8 makes SQLite hand compareUtf8 its texts as UTF-8, converting them if needed;
    // there is no user data, so no destructor is passed.
    return connection && sqlite3_create_collation_v2(connection, kFoldCaseCollation, SQLITE_UTF8, nullptr,
                                                     compareUtf8, nullptr) == SQLITE_OK;
}

}  // namespace db
