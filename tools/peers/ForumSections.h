#pragma once

#include <string>

namespace peers {

// The forum's section pages as its mobile pages show them: the share section (fid 36), the
// question section (fid 2), the user's groups (group.php?mod=my) and the new-thread page.
struct ForumPage {
    std::string title;
    std::string body;
};

// forum.php?mod=forumdisplay&fid=FID: a few threads, each linked with "mod=viewthread".
ForumPage forumSectionPage(const std::string& fid);
// group.php?mod=MOD: the groups' threads for "my", else the list of groups.
ForumPage forumGroupPage(const std::string& mod);
// forum.php?mod=post&action=newthread&fid=FID: the form, or a login hint when logged out.
ForumPage forumNewThreadPage(const std::string& fid, bool loggedIn);

}  // namespace peers
