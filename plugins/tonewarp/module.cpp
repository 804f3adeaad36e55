// The plug-in module: registering the product is all its loading does.

#include "plugins/tonewarp/product.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    tonewarp::transponaProduct().MustRegister();
    return true;
}();

}  // namespace
