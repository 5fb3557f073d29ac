#pragma once

#include <QString>

// Loads OpenSSL's "default" provider into the default library context, once
// per process; later calls return at once.
void loadOpenSslDefaultProvider();

// OpenSSL's full version line, such as "OpenSSL 3.0.11 19 Sep 2023".
QString openSslVersionText();
