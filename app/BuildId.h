#pragma once
// The id of this build: the source commit, and a hash of uncommitted changes when there were any.

namespace app {

const char* BuildId();

}  // namespace app
