// Object references: the creator's reference, the plugin's locks, and the
// reports of every unlock too many, unknown object and reference left over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using ObjectsTest = HostTest;

// The body asserts nothing itself: the count goes from 1 to 3 and back to 1, the creator's
// reference goes when stream leaves scope, and TearDown then demands an empty report.
TEST_F(ObjectsTest, BalancedLocksLeaveNothingBehind) {
  auto stream = host_.NewStreamWriter();
  routines::REALLockObject(stream.Object());
  routines::REALLockObject(stream.Object());
  routines::REALUnlockObject(stream.Object());
  routines::REALUnlockObject(stream.Object());
}

TEST_F(ObjectsTest, ObjectOutlivesItsCreatorWhileThePluginHoldsIt) {
  auto item = host_.NewFolderItem(MakeFile("kept.bin"));
  void *object = item.Object();
  routines::REALLockObject(object);
  item.Release();
  // The plugin's lock alone keeps the item usable after the creator let go, so the query must
  // still find the file.
  EXPECT_EQ(routines::fileExistsGetter(object, 0), 1);
  routines::REALUnlockObject(object);
}

TEST_F(ObjectsTest, NilIsAcceptedAndIgnored) {
  routines::REALLockObject(nullptr);
  routines::REALUnlockObject(nullptr);
}

// Not derived from HostTest, because these tests cause problems on purpose and its TearDown would
// fail them.
class ObjectViolationsTest : public ::testing::Test {
 protected:
  Host host_;
};

TEST_F(ObjectViolationsTest, LeftoverReferenceIsReportedWithItsCount) {
  auto plain = host_.NewPlainObject();
  routines::REALLockObject(plain.Object());
  routines::REALLockObject(plain.Object());
  plain.Release();
  // One creator's reference plus two locks makes 3; Release takes one away.
  EXPECT_THAT(host_.Problems(), ElementsAre("Object#1 still has 2 references"));
}

TEST_F(ObjectViolationsTest, CreatorsOwnReferenceCountsUntilReleased) {
  auto item = host_.NewFolderItem("/nowhere/a.bin");
  EXPECT_THAT(host_.Problems(), ElementsAre("FolderItem#1 (/nowhere/a.bin) still has 1 reference"));
  item.Release();
  // Leftover references are worked out at the time of asking, so the entry disappears once the
  // item is released.
  EXPECT_THAT(host_.Problems(), IsEmpty());
}

TEST_F(ObjectViolationsTest, UnlockWithNoReferenceLeftIsReported) {
  auto stream = host_.NewStreamWriter();
  void *object = stream.Object();
  stream.Release();
  // The host still recognises the object after its last reference is gone and names it in the
  // report. Wrong calls stay listed, in the order they were made.
  routines::REALUnlockObject(object);
  routines::REALLockObject(object);
  EXPECT_THAT(host_.Problems(),
              ElementsAre("REALUnlockObject on StreamWriter#1, which has no reference left",
                          "REALLockObject on StreamWriter#1, whose last reference was already dropped"));
}

TEST_F(ObjectViolationsTest, UnknownObjectIsReported) {
  // The address of a local variable stands for a pointer that the host did not create.
  int notAnObject = 0;
  routines::REALUnlockObject(&notAnObject);
  EXPECT_THAT(host_.Problems(), ElementsAre(HasSubstr("not an object the host handed out")));
}

TEST_F(ObjectViolationsTest, GoneObjectGivenToARoutineIsReported) {
  auto item = host_.NewFolderItem("/nowhere/a.bin");
  void *object = item.Object();
  item.Release();
  // A routine given a gone object must return null as well as report it.
  EXPECT_EQ(routines::REALpathFromFolderItem(object), nullptr);
  EXPECT_THAT(host_.Problems(), ElementsAre("REALpathFromFolderItem on FolderItem#1 (/nowhere/a.bin), which is gone"));
}

}  // namespace
}  // namespace emulated_host::testing
