/*
 * Binds a small pool of row nodes to the part of a long list that the scroll area shows.
 * `heights_` holds the height counted for each row and `tops_` the running sums, so a changed
 * height calls for RebuildTops. InitRows resets both, hooks onto the scroll area's onValueChanged
 * and lays out once; after that, offset changes lead back into Layout. Layout frees slots that
 * left the view, binds free ones, measures them, and repeats while measuring still changes a
 * height.
 */
#include "engine/input/RecyclingVerticalList.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Heights settle within a pass or two; the bound only keeps rows that change their height on
// every update from looping.
constexpr int kMaxLayoutPasses = 8;

// First guess for rows not measured yet. It stays at 1 or more: with zero heights and no spacing,
// all tops would be equal and Layout would bind the whole list.
float TemplateRowHeight(const Template* t) {
    if (!t || !t->Root().rect) return 1;
    const RectLayout& r = *t->Root().rect;
    if (r.anchorMin.y != r.anchorMax.y) return 1;  // sized by its parent: no height of its own
    return std::max(1.0f, r.sizeDelta.y);
}

}  // namespace

RecyclingListBase::~RecyclingListBase() {
    Unsubscribe();
}

void RecyclingListBase::Unsubscribe() {
    if (ScrollRect* scroll = scroll_.Get(); scroll && scrollHandler_)
        scroll->onValueChanged.Remove(scrollHandler_);
    scrollHandler_ = 0;
}

void RecyclingListBase::InitRows(int rowCount, ScrollRect* scroll, int startIndex,
                                 std::shared_ptr<const Template> rowTemplate, bool canCreateRows,
                                 UpdateRow update) {
    // The pooled rows live under the old area's content, so another area starts with an empty
    // pool.
    if (scroll != scroll_.Get()) {
        Unsubscribe();
        slots_.clear();
    }
    scroll_ = scroll;
    template_ = std::move(rowTemplate);
    canCreate_ = canCreateRows;
    update_ = std::move(update);
    estimate_ = TemplateRowHeight(template_.get());
    heights_.assign(static_cast<size_t>(std::max(0, rowCount)), estimate_);
    RebuildTops();
    if (!scroll || !scroll->content) {
        Log::Warning("RecyclingVerticalList: no scroll area with content to fill");
        return;
    }
    if (canCreate_ && !template_)
        Log::Warning("RecyclingVerticalList: no row template; only existing rows are used");

    // Unbinding each slot makes Place call the update callback again; a slot left on its old index
    // would keep showing the old data.
    for (Slot& slot : slots_) {
        slot.index = -1;
        if (Node* node = slot.node.Get()) node->SetActive(false);
    }
    if (!canCreate_) {
        // The rows placed under the content beforehand are all there is.
        for (const auto& child : scroll->content->Children()) {
            const bool known = std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) {
                return s.node.Get() == child.get();
            });
            if (!known) {
                child->SetActive(false);
                slots_.push_back({child.get(), -1});
            }
        }
    }
    if (!scrollHandler_) scrollHandler_ = scroll->onValueChanged += [this](float) { Layout(); };

    // The height comes first because MaxScrollOffset is derived from it. Ten rows of 50 without
    // spacing in a view of 200 give a limit of 300, so starting at row 8 (top 400) scrolls to 300.
    scroll->content->SetSizeDelta({scroll->content->SizeDelta().x, ContentHeight()});
    const int start = std::clamp(startIndex, 0, std::max(0, RowCount() - 1));
    scroll->SetScrollOffset(std::min(RowTop(start), scroll->MaxScrollOffset()));
    // An offset that did not change raises no event, so the first layout is asked for directly.
    Layout();
}

float RecyclingListBase::RowTop(int index) const {
    if (index < 0 || index >= RowCount()) return 0;
    return tops_[static_cast<size_t>(index)];
}

float RecyclingListBase::ContentHeight() const {
    if (heights_.empty()) return 0;
    return tops_.back() + heights_.back();
}

// Heights 40, 60, 50 with spacing 5 give tops 0, 45, 110 and a content height of 160. The spacing
// used is kept so that Layout can tell when the public field has changed.
void RecyclingListBase::RebuildTops() {
    builtSpacing_ = spacing;
    tops_.resize(heights_.size());
    float top = 0;
    for (size_t i = 0; i < heights_.size(); ++i) {
        tops_[i] = top;
        top += heights_[i] + spacing;
    }
}

std::vector<Node*> RecyclingListBase::RowObjects() const {
    std::vector<Node*> out;
    for (const Slot& slot : slots_)
        if (Node* node = slot.node.Get()) out.push_back(node);
    return out;
}

int RecyclingListBase::BoundIndex(const Node& row) const {
    for (const Slot& slot : slots_)
        if (slot.node.Get() == &row) return slot.index;
    return -1;
}

void RecyclingListBase::MoveToIndex(int index, float seconds) {
    ScrollRect* scroll = scroll_.Get();
    // An empty list has to leave here: the clamp below would get an upper bound under its lower
    // one.
    if (!scroll || RowCount() == 0) return;
    scroll->ScrollTo(RowTop(std::clamp(index, 0, RowCount() - 1)), seconds);
}

void RecyclingListBase::Refresh() {
    bool changed = false;
    for (Slot& slot : slots_) {
        Node* node = slot.node.Get();
        if (!node || slot.index < 0) continue;
        if (update_) update_(*node, slot.index);
        // Measure stands left of the `||` so that it still runs after an earlier row has changed.
        changed = Measure(slot) || changed;
    }
    if (changed) Layout();
}

RecyclingListBase::Slot* RecyclingListBase::TakeFreeSlot() {
    for (Slot& slot : slots_)
        if (slot.index < 0 && slot.node.Get()) return &slot;
    if (!canCreate_ || !template_ || !scroll_ || !scroll_->content) return nullptr;
    Node* node = template_->Instantiate(scroll_->content->GetWorld(), scroll_->content);
    if (!node) {
        // Refused (a row template that contains the list, say): asking again every frame
        // would refuse again.
        canCreate_ = false;
        return nullptr;
    }
    slots_.push_back({node, -1});
    return &slots_.back();
}

void RecyclingListBase::Place(Slot& slot, int index) {
    Node* node = slot.node.Get();
    RectLayout& layout = node->Layout();
    layout.anchorMin.y = layout.anchorMax.y = 1;
    layout.pivot.y = 1;
    layout.anchoredPosition.y = -RowTop(index);
    // A slot already on this row is only moved. Otherwise the index is set before the callback, so
    // BoundIndex is right inside it.
    if (slot.index == index) return;
    slot.index = index;
    node->SetActive(true);
    if (update_) update_(*node, index);
}

bool RecyclingListBase::Measure(Slot& slot) {
    Node* node = slot.node.Get();
    if (!node || slot.index < 0 || slot.index >= RowCount()) return false;
    const auto* row = node->GetComponent<RecyclingListRow>();
    const float height = std::max(0.0f, row ? row->RowHeight() : node->RectSize().y);
    float& counted = heights_[static_cast<size_t>(slot.index)];
    if (height == counted) return false;
    const float delta = height - counted;
    counted = height;
    RebuildTops();
    // A row above the view that grew pushes the view's rows down: the content follows, so
    // what the player looks at stays where it is.
    ScrollRect* scroll = scroll_.Get();
    // The row's own top does not depend on its height. With the view at 300, a row at 240 growing
    // from 50 to 70 moves the offset to 320.
    if (scroll && RowTop(slot.index) < scroll->ScrollOffset()) {
        scroll->content->SetSizeDelta({scroll->content->SizeDelta().x, ContentHeight()});
        scroll->ShiftContent(delta);
    }
    return true;
}

void RecyclingListBase::Layout() {
    ScrollRect* scroll = scroll_.Get();
    // ShiftContent, called through Measure, raises onValueChanged and so calls Layout again;
    // without this flag the inner run would change `slots_` under the loops here.
    if (laying_ || !scroll || !scroll->content) return;
    laying_ = true;
    std::erase_if(slots_, [](const Slot& s) { return !s.node.Get(); });
    if (builtSpacing_ != spacing) RebuildTops();
    Node& content = *scroll->content;
    const int count = RowCount();
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        content.SetSizeDelta({content.SizeDelta().x, ContentHeight()});
        const float top = scroll->ScrollOffset();
        const float bottom = top + scroll->ViewportHeight();
        // The rows that touch the view, and one more on each side.
        int from = 0, to = -1;
        if (count > 0) {
            // The first row whose bottom is below the view's top (a view that starts in the gap
            // after a row does not count that row), the last whose top is above its bottom.
            int first = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), top) -
                                         tops_.begin()) -
                        1;
            // With tops 0, 45, 110, heights 40, 60, 50 and a view from 42 to 92, the search gives
            // row 0, which ends at 40, so `first` becomes 1. `last` is 1 too, and rows 0 to 2 get
            // bound.
            if (first >= 0 && RowTop(first) + heights_[static_cast<size_t>(first)] <= top) ++first;
            const int last = static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), bottom) -
                                              tops_.begin()) -
                             1;
            from = std::max(0, first - 1);
            to = std::min(count - 1, last + 1);
        }
        // Freeing comes before binding, so the rows that come in reuse these nodes instead of
        // making new ones.
        for (Slot& slot : slots_) {
            if (slot.index >= 0 && (slot.index < from || slot.index > to)) {
                slot.index = -1;
                slot.node->SetActive(false);
            }
        }
        bool changed = false;
        for (int i = from; i <= to; ++i) {
            auto bound = std::find_if(slots_.begin(), slots_.end(),
                                      [i](const Slot& s) { return s.index == i; });
            Slot* slot = bound != slots_.end() ? &*bound : TakeFreeSlot();
            if (!slot) break;
            // Read before Place, which sets the index. Rows bound earlier are not measured again
            // here; Refresh does that.
            const bool fresh = slot->index != i;
            Place(*slot, i);
            if (fresh && Measure(*slot)) changed = true;
        }
        if (!changed) break;
        // Heights moved the rows: place every bound one again at its new top.
        for (Slot& slot : slots_)
            if (slot.index >= 0) Place(slot, slot.index);
    }
    laying_ = false;
}

}  // namespace engine
