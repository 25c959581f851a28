// The history of several algorithms run one after the other on a body, in
// the form that naming reads: an input face or edge becomes what the last
// algorithm made of what the earlier ones made of it (a shape an algorithm
// leaves alone passes on unchanged; one it deletes stops). Only the
// kernel's own sources include this header.
#ifndef HOST_KERNEL_OPS_CHAINED_HISTORY_H
#define HOST_KERNEL_OPS_CHAINED_HISTORY_H

#include <BRepBuilderAPI_MakeShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <cstddef>
#include <memory>
#include <vector>

namespace host::kernel::detail {

class ChainedHistory : public BRepBuilderAPI_MakeShape {
public:
    // The algorithms in the order they ran: kept by the history (add) or
    // living beside it for as long as it is read (borrow).
    void add(std::unique_ptr<BRepBuilderAPI_MakeShape> algo) {
        chain_.push_back(algo.get());
        owned_.push_back(std::move(algo));
    }
    void borrow(BRepBuilderAPI_MakeShape& algo) { chain_.push_back(&algo); }
    std::size_t size() const { return chain_.size(); }

    // What `s` became through the whole chain.
    TopTools_ListOfShape follow(const TopoDS_Shape& s) {
        TopTools_ListOfShape now;
        now.Append(s);
        return follow_from(now, 0);
    }

    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        myGenerated.Clear();
        const TopTools_ListOfShape found = images(s);
        if (!(found.Extent() == 1 && found.First().IsSame(s)))
            for (const TopoDS_Shape& i : found) myGenerated.Append(i);
        return myGenerated;
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape&) override {
        myGenerated.Clear();
        return myGenerated;
    }
    Standard_Boolean IsDeleted(const TopoDS_Shape& s) override { return images(s).IsEmpty(); }

protected:
    // What naming reads as the images of `s`: the whole chain unless a
    // derived history knows better.
    virtual TopTools_ListOfShape images(const TopoDS_Shape& s) { return follow(s); }

    // The shapes `now` through the algorithms from the `first` on.
    TopTools_ListOfShape follow_from(TopTools_ListOfShape now, std::size_t first) {
        for (std::size_t k = first; k < chain_.size(); ++k) {
            TopTools_ListOfShape next;
            for (const TopoDS_Shape& x : now) {
                if (chain_[k]->IsDeleted(x)) continue;
                const TopTools_ListOfShape& m = chain_[k]->Modified(x);
                if (m.IsEmpty()) next.Append(x);
                else
                    for (const TopoDS_Shape& y : m) next.Append(y);
            }
            now = next;
        }
        return now;
    }

private:
    std::vector<BRepBuilderAPI_MakeShape*> chain_;
    std::vector<std::unique_ptr<BRepBuilderAPI_MakeShape>> owned_;
};

}  // namespace host::kernel::detail

#endif
