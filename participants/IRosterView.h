#pragma once

#include <cstddef>
#include <vector>

class CClient;

// The roster in display order, kept current one row at a time while attached (main thread,
// under the roster's lock). Rows are participants whose first record has been applied.
class IRosterView {
public:
    virtual ~IRosterView() = default;
    // The whole order anew: when the view is attached and when the sort order changes.
    virtual void RowsReset(const std::vector<CClient*>& sorted) = 0;
    virtual void RowInserted(size_t row, CClient& client) = 0;
    // Before the participant is deleted.
    virtual void RowRemoved(size_t row, CClient& client) = 0;
    // A sort key changed: the row at `from` now stands at `to` (both counted with it in place).
    virtual void RowMoved(size_t from, size_t to, CClient& client) = 0;
};
