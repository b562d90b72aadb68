// The shell's settings (the store page, the privacy page, the app's name and package id;
// the two addresses can be set with BLOCKPUZZLE_STORE_URL and BLOCKPUZZLE_PRIVACY_URL)
// and sharing: the store page handed to the platform's share sheet. Addresses are opened
// only when they are http or https. Depends on the host.
#pragma once
#include <string>

namespace ShellSettings {
std::string AppName();
std::string PackageId();
std::string StoreURL();    // BLOCKPUZZLE_STORE_URL, else the store's details page of the app
std::string PrivacyURL();  // BLOCKPUZZLE_PRIVACY_URL, else the app's privacy page
// Opens an http or https address with the host; false (nothing opened) otherwise.
bool OpenWebPage(const std::string& url);
}  // namespace ShellSettings

struct ShareRequest {
    std::string subject;       // the app's name
    std::string text;          // the store page
    std::string chooserTitle;  // "Share your high score"
};
ShareRequest MakeShareRequest();
// Hands the request to the platform's text sharing and says so ("share.copied": on the
// desktop the text goes to the clipboard).
void ShareScore();
