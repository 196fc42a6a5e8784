/*
 * Ties a component's lifetime to its owner's list, which is emptied from the back.
 */
#include "Controls.h"

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_)
        owner_->components_.emplace_back(this);
}

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Off the list before its destructor runs.
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
    }
}

}  // namespace vcl
