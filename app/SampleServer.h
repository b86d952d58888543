#pragma once
// A build without a production server can be pointed at the sample server that scripts/run.sh starts
// on this machine: its address comes in VINDO_SAMPLE_SERVER, and only a loopback HTTPS address is taken,
// so that the account is never sent anywhere else.

#include <QString>

namespace sampleserver {

// The sample server's address ("https://127.0.0.1:<port>" or "https://localhost:<port>") from the
// given text, or an empty text (logged) when the text is not such an address.
QString address(const QString& text);

// The address named by VINDO_SAMPLE_SERVER; empty when the variable is unset or not a loopback address.
QString addressFromEnvironment();

// The Qt client takes its certificate authorities from the bundle the libcurl client reads, so that
// both trust the same ones (the build's bundle holds the sample server's authority). False, and the
// Qt client left as it was, when the bundle holds no certificate.
bool trustBundleForQt(const QString& bundlePath);

} // namespace sampleserver
