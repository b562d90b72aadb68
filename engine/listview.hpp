// A recycling list view: a long list of rows of which only the ones on view exist as
// objects. The owner gives a height for every row and a filler that writes a row's
// content into a row object; the view creates row objects from the owner's template as
// rows come on view, hands a row that leaves the view to the next one that comes, and
// scrolls by a pointer drag. A row is on view when it fits wholly inside the view's
// size (the object's size), so nothing is drawn outside the list; a drag ends with the
// list at rest on the nearest row's top.
#pragma once
#include <functional>
#include <vector>

#include "engine/scene.hpp"

namespace eng {

class ListView : public Component,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    using HeightFn = std::function<float(int index)>;
    using FillFn = std::function<void(int index, Object* row)>;
    using Template = std::function<Object*(Object* parent)>;  // builds one row object

    void SetHeightFunction(HeightFn f) { height_ = std::move(f); }
    void SetFillFunction(FillFn f) { fill_ = std::move(f); }
    // The number of rows and the template of their objects. A new template drops the
    // row objects of the old one; the rows on view are filled again either way.
    void SetCount(int count, Template tmpl, const void* templateKey);
    // Every row object back to the pool (nothing on view until the next SetCount).
    void ReturnAll();

    int count() const { return count_; }
    float scroll() const { return scroll_; }
    float maxScroll() const;
    void ScrollTo(float offset);  // layout units from the top, clamped

    struct Row {
        int index;
        Ref<Object> object;
    };
    const std::vector<Row>& visibleRows() const { return rows_; }
    // Row objects alive, on view and pooled.
    int rowObjects() const { return static_cast<int>(rows_.size() + pool_.size()); }

    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    // The list comes to rest on a row's top edge, so the view is filled from its top.
    void OnEndDrag(PointerEventData&) override;
    // A wheel's notch moves the list by one row (the first row's height), resting on a
    // row's top edge as a drag does.
    void OnScroll(PointerEventData&) override;

private:
    void layout();
    Object* content();
    HeightFn height_;
    FillFn fill_;
    Template template_;
    const void* templateKey_ = nullptr;
    int count_ = 0;
    std::vector<float> top_;  // the top of each row, from the top of the list; one extra: the end
    float scroll_ = 0;
    float dragStartScroll_ = 0, dragStartY_ = 0;
    bool returned_ = false;
    std::vector<Row> rows_;
    std::vector<Ref<Object>> pool_;
    Ref<Object> content_;
};

}  // namespace eng
