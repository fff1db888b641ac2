#pragma once

// A workbook part's XML as it streams in, refused once a single piece of it (a
// tag, a text between tags, a comment) or the nesting of its elements grows
// past what any workbook needs: an XML reader holds a whole piece and every open
// element at once, so a small zipped part could otherwise fill the memory.

#include <QIODevice>

#include <memory>

namespace office {

class BoundedXml : public QIODevice {
public:
    // The longest piece: a cell's text at its longest, every character escaped, fits many times.
    static constexpr qint64 kMaxPieceBytes = 4LL * 1024 * 1024;
    static constexpr int kMaxDepth = 256;

    explicit BoundedXml(std::unique_ptr<QIODevice> source);
    ~BoundedXml() override;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class State { Text, Open, Bang, Tag, Quoted, EndTag, Comment, CData, Instruction };

    bool scan(char c);
    qint64 fail(const QString& why);

    std::unique_ptr<QIODevice> source_;
    State state_ = State::Text;
    qint64 piece_ = 0;  // bytes of the piece being read
    int depth_ = 0;
    char quote_ = 0;
    char last_ = 0;
    char beforeLast_ = 0;
    int bangSeen_ = 0;  // characters after "<!" looked at
    bool failed_ = false;
};

}  // namespace office
