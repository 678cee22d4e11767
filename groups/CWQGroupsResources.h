#pragma once

// The compiled-in pictures of the groups library, which sits in a static library and so
// registers them itself before the first widget loads one.
namespace CWQGroupsResources {
void init();
}
