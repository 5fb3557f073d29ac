#pragma once

class SvgIcon;

namespace mstyle_impl {

// The style's check mark: one polyline on a 16 × 16 view box, loaded once.
const SvgIcon &checkMarkIcon();

} // namespace mstyle_impl
