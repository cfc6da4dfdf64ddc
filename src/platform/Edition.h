#pragma once
// Which edition of the program this is: the desktop program, or the page in a web
// browser (where files stay in the browser's storage and the browser prints). The
// desktop's answer is in Edition.cpp, the page's in platform/web.

namespace platform {

bool inBrowser();

}  // namespace platform
