#pragma once
// A long vertical list inside a ScrollRect that only keeps objects for the rows in view (plus
// one above and one below). Row objects are built from a row template; as the player scrolls,
// those that leave the view are hidden and bound again to rows that come into it, and the row
// update callback fills them with that row's data.
//
// Rows are stacked from the top of the scroll content with `spacing` between them. A row's
// height is read from its object after each update (RecyclingListRow, or else the height of
// its rectangle); rows never shown yet count with the template's height. When a row above the
// view turns out taller or shorter than counted, the content moves with it, so what is on screen
// stays put.
//
//   engine::RecyclingVerticalList<Entry> list;
//   list.spacing = 5;
//   list.Init(entries, scroll, 0, rowTemplate, true,
//             [](engine::Node& row, const Entry& e, int index) { ... });
//   list.MoveToIndex(9, 2.0f);

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/ScrollRect.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"

namespace engine {

// What a row object tells the list about itself.
class RecyclingListRow {
  public:
    virtual ~RecyclingListRow() = default;
    virtual float RowHeight() const = 0;
    virtual float RowWidth() const = 0;
};

// The list by row index; RecyclingVerticalList<T> below adds the row data.
class RecyclingListBase {
  public:
    using UpdateRow = std::function<void(Node& row, int index)>;

    // Space between two rows, canvas units.
    float spacing = 0;

    RecyclingListBase() = default;
    ~RecyclingListBase();
    RecyclingListBase(const RecyclingListBase&) = delete;
    RecyclingListBase& operator=(const RecyclingListBase&) = delete;

    // Shows `rowCount` rows in `scroll`'s content, scrolled to row `startIndex`. Row objects
    // come from `rowTemplate`; with `canCreateRows` false the list makes none and uses only the
    // objects already under the content as its rows. Calling it again starts over with the
    // same row objects.
    void InitRows(int rowCount, ScrollRect* scroll, int startIndex,
                  std::shared_ptr<const Template> rowTemplate, bool canCreateRows,
                  UpdateRow update);
    // Glides so that row `index` sits at the top of the view (as far as the ends allow).
    void MoveToIndex(int index, float seconds);
    // Updates every row object that shows a row again (their data changed).
    void Refresh();

    int RowCount() const { return static_cast<int>(heights_.size()); }
    // Distance of the row's top from the content's top.
    float RowTop(int index) const;
    float ContentHeight() const;
    // Every row object made so far, shown or not.
    std::vector<Node*> RowObjects() const;
    // The row a row object shows, or -1 when it is hidden or not one of the list's.
    int BoundIndex(const Node& row) const;
    ScrollRect* Scroll() const { return scroll_.Get(); }

  private:
    struct Slot {
        Ref<Node> node;
        int index = -1;  // -1: free
    };

    void Layout();
    void Place(Slot& slot, int index);
    // Measures a freshly updated row; true when its height changed what was counted.
    bool Measure(Slot& slot);
    void RebuildTops();
    Slot* TakeFreeSlot();
    void Unsubscribe();

    Ref<ScrollRect> scroll_;
    int scrollHandler_ = 0;
    std::shared_ptr<const Template> template_;
    bool canCreate_ = true;
    UpdateRow update_;
    float estimate_ = 1;
    float builtSpacing_ = 0;
    std::vector<float> heights_;
    std::vector<float> tops_;
    std::vector<Slot> slots_;
    bool laying_ = false;
};

// The list with its row data: the update callback gets the row object, its row and the index.
template <class T>
class RecyclingVerticalList : public RecyclingListBase {
  public:
    using UpdateRowData = std::function<void(Node& row, const T& data, int index)>;

    void Init(std::vector<T> rows, ScrollRect* scroll, int startIndex,
              std::shared_ptr<const Template> rowTemplate, bool canCreateRows,
              UpdateRowData update) {
        rows_ = std::move(rows);
        InitRows(static_cast<int>(rows_.size()), scroll, startIndex, std::move(rowTemplate),
                 canCreateRows, [this, update = std::move(update)](Node& row, int index) {
                     if (update) update(row, rows_[static_cast<size_t>(index)], index);
                 });
    }
    const std::vector<T>& Rows() const { return rows_; }

  private:
    std::vector<T> rows_;
};

}  // namespace engine
