#pragma once

namespace db {

// Makes several statements one change: either all of them are stored (commit)
// or none is (an error, or leaving the scope without commit, rolls back).
class Transaction {
public:
    Transaction();  // throws db::Error when it cannot begin
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();  // throws db::Error; the changes are then rolled back

private:
    bool open_ = false;
};

}  // namespace db
