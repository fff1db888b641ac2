/*
 * Passes a source device's bytes through unchanged while a small state machine follows the XML
 * byte by byte to learn where each tag, run of text, comment, CDATA section or processing
 * instruction starts and ends. readData reads a chunk from the source and hands every byte to
 * scan. scan counts the bytes of the current piece and the depth of open elements. When either
 * passes its bound, fail records the reason as the error string, and this read and every later one
 * return -1.
 */
#include "office/BoundedXml.h"

namespace office {

BoundedXml::BoundedXml(std::unique_ptr<QIODevice> source) : source_(std::move(source))
{
    // The device opens itself read-only, so an XML reader can be given it straight away; writeData
    // refuses every write.
    QIODevice::open(ReadOnly);
}

BoundedXml::~BoundedXml() = default;

qint64 BoundedXml::fail(const QString& why)
{
    failed_ = true;
    setErrorString(why);
    return -1;
}

qint64 BoundedXml::readData(char* data, qint64 maxSize)
{
    // Once refused, the device stays refused: a reader that retries gets -1 again and cannot read
    // past the piece that broke a bound.
    if (failed_)
        return -1;
    const qint64 n = source_->read(data, maxSize);
    if (n < 0)
        return fail(source_->errorString());
    for (qint64 i = 0; i < n; ++i) {
        // Bytes already copied into `data` before the failing byte are not returned; the whole
        // read fails.
        if (!scan(data[i]))
            return -1;
    }
    return n;
}

// Follows the XML closely enough to know where each piece starts and ends: '>'
// may stand inside a quoted attribute value, a comment or a CDATA section.
bool BoundedXml::scan(char c)
{
    // piece_ counts this byte too, and is reset to 0 only when ends() closes a piece.
    if (++piece_ > kMaxPieceBytes) {
        fail(QStringLiteral("a single piece of its XML is longer than %1 MB").arg(kMaxPieceBytes >> 20));
        return false;
    }
    const auto ends = [this](State next) {
        state_ = next;
        piece_ = 0;
    };
    switch (state_) {
    case State::Text:
        if (c == '<')
            ends(State::Open);
        break;
    case State::Open:
        if (c == '/') {
            state_ = State::EndTag;
        } else if (c == '?') {
            state_ = State::Instruction;
        } else if (c == '!') {
            state_ = State::Bang;
            bangSeen_ = 0;
        } else {
            state_ = State::Tag;
        }
        break;
    case State::Bang:
        // "<!--" a comment, "<![" a CDATA section; a document type declaration is no part of a workbook.
        ++bangSeen_;
        // "<![" becomes a CDATA section at the first character after "<!". A first '-' stays in
        // Bang, and a second '-' makes a comment. Any other character, such as 'D' in "<!DOCTYPE",
        // is refused.
        if (bangSeen_ == 1 && c == '[') {
            state_ = State::CData;
        } else if (bangSeen_ == 2 && c == '-') {
            state_ = State::Comment;
        } else if (!(bangSeen_ == 1 && c == '-')) {
            fail(QStringLiteral("it holds a document type declaration"));
            return false;
        }
        break;
    case State::Tag:
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::Quoted;
        } else if (c == '>') {
            // last_ is the character before '>', so "<br/>" opens no element and leaves the depth
            // unchanged.
            if (last_ != '/' && ++depth_ > kMaxDepth) {
                fail(QStringLiteral("its elements are nested more than %1 deep").arg(kMaxDepth));
                return false;
            }
            ends(State::Text);
        }
        break;
    case State::Quoted:
        if (c == quote_)
            state_ = State::Tag;
        break;
    case State::EndTag:
        if (c == '>') {
            --depth_;
            ends(State::Text);
        }
        break;
    case State::Comment:
        if (c == '>' && last_ == '-' && beforeLast_ == '-')
            ends(State::Text);
        break;
    case State::CData:
        if (c == '>' && last_ == ']' && beforeLast_ == ']')
            ends(State::Text);
        break;
    case State::Instruction:
        if (c == '>' && last_ == '?')
            ends(State::Text);
        break;
    }
    // The last two bytes are kept in every state, so the "-->", "]]>" and "?>" endings and the
    // "/>" test can look back.
    beforeLast_ = last_;
    last_ = c;
    return true;
}

}  // namespace office
