#pragma once

#include <QByteArray>
#include <QList>

namespace initial_data_filler_impl {

// The pictures of the initial accounts, in the order admin, bob, alice;
// read from the resources on first use, from any thread.
const QList<QByteArray> &initialUserPictures();

} // namespace initial_data_filler_impl
