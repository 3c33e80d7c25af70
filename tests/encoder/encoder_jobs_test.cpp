// The whole-file and multipart jobs through every state, on the emulated host
// with real files; faults come through the KERNEL32 seam.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_host/handle_count.h"
#include "encoder/encoder_jobs.h"
#include "encoder/file_sink.h"
#include "host/resolved_routines.h"
#include "support/hosted_files.h"
#include "support/kernel_fakes.h"
#include "support/recording_sink.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

using emulated_host::PathAnswer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Repeats the alphabet, so 28 bytes end in "ab". Neighbouring parts of 10 bytes then hold
// different letters, and a part read from the wrong offset shows.
std::string Letters(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Runs the job functions on the data record of the fixture. The using lines make some inherited
// members public, because the lambdas in the case tables get a JobTest from outside the class.
class JobTest : public HostedFilesTest {
 public:
  // For the cases of the tables below.
  using HostedFilesTest::Item;
  using HostedFilesTest::Source;
  using HostedTest::host;

 protected:
  // The next part into a new destination file of that name.
  bool PartToFile(std::string_view name) { return RunPartJob(data, Item(name), FileSink(data)); }
  // A null destination item means that no file is created and the text goes to the given sink
  // alone.
  bool PartToSink(RecordingSink &to) { return RunPartJob(data, nullptr, to.sink()); }

  std::string FileText(std::string_view name) const { return ReadWholeFile(dir / name); }
  bool Exists(std::string_view name) const { return std::filesystem::exists(dir / name); }

  void ExpectNoJobFiles() const {
    EXPECT_EQ(data.SourceFile, nullptr);
    EXPECT_EQ(data.DestinationFile, nullptr);
  }

  RecordingSink sink;
};

// A new record has 0 parts of which 0 are encoded, so it counts as done. The refusal must come
// before the destination is created, or an empty file would be left behind.
TEST_F(JobTest, NewRecordHasNoPartPending) {
  EXPECT_TRUE(PartsDone(data));
  EXPECT_FALSE(PartToFile("part.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_FALSE(Exists("part.txt"));
}

TEST_F(JobTest, WholeJobWritesOneBlockToTheDestinationAndClosesBoth) {
  // The length is given because the text starts with a zero byte. yEnc adds 42 to each byte: 0x13
  // becomes '=' and 0xD6 wraps round to 0, and both of these have to be escaped in the output.
  const std::string bytes = Letters(1000) + std::string("\0\x13\xD6=\n", 5);
  // Starts from a failure code, so kResultOk afterwards must have been written by the job.
  data.LastError = kResultRefused;
  ASSERT_TRUE(RunWholeJob(data, Item("out.txt"), Source("in.bin", bytes), FileSink(data)));
  EXPECT_EQ(data.LastError, kResultOk);
  ExpectNoJobFiles();
  EXPECT_EQ(FileText("out.txt"), WholeBlock("in.bin", bytes));
  EXPECT_EQ(SourceName(), "in.bin");
  EXPECT_EQ(data.MultiPart, 0);
}

TEST_F(JobTest, WholeJobWithoutDestinationFeedsTheSink) {
  ASSERT_TRUE(RunWholeJob(data, nullptr, Source("in.bin", "abc"), sink.sink()));
  EXPECT_EQ(sink.text(), WholeBlock("in.bin", "abc"));
  ExpectNoJobFiles();
}

// A source size and part size with the number of parts expected, which is the quotient rounded up.
struct PartCountCase {
  std::size_t size;
  std::int32_t partSize;
  std::int64_t parts;
};

class PartCounts : public JobTest, public ::testing::WithParamInterface<PartCountCase> {};

// The count rounds up: 25 bytes by 10 give 3 parts, 30 also give 3, and 31 give 4. An empty source
// gives 0, which makes the job done at once although the set-up succeeds and the source is open.
TEST_P(PartCounts, HoldTheSource) {
  const PartCountCase &c = GetParam();
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", Letters(c.size)), c.partSize));
  EXPECT_EQ(data.LastError, kResultOk);
  EXPECT_EQ(data.PartCount, c.parts);
  EXPECT_EQ(data.SourceSize, static_cast<std::int64_t>(c.size));
  EXPECT_EQ(data.MultiPart, 1);
  EXPECT_EQ(PartsDone(data), c.parts == 0);
  EXPECT_NE(data.SourceFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartCounts,
                         ::testing::Values(PartCountCase{25, 10, 3}, PartCountCase{30, 10, 3}, PartCountCase{31, 10, 4},
                                           PartCountCase{10, 10, 1}, PartCountCase{7, 10, 1}, PartCountCase{1, 1, 1},
                                           PartCountCase{0, 10, 0}),
                         [](const auto &param) {
                           // Builds names such as 25_by_10, since a test name may hold only
                           // letters, digits and underscores.
                           return std::to_string(param.param.size) + "_by_" + std::to_string(param.param.partSize);
                         });

// An empty source is no error at set-up, but there is no part to ask for. The refused part call
// does not close the source either, so the caller still has to end the job.
TEST_F(JobTest, EmptySourceHasNoPartAndStaysOpenUntilEndMultiPart) {
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", ""), 10));
  EXPECT_FALSE(PartToFile("part.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_FALSE(Exists("part.txt"));
  EXPECT_NE(data.SourceFile, nullptr);
  EndMultiPart(data);
  ExpectNoJobFiles();
  EXPECT_TRUE(PartsDone(data));
}

// 25 bytes in parts of 10 make parts of 10, 10 and 5 bytes. Between parts the destination is
// closed and the source stays open, even after the last one.
TEST_F(JobTest, ThreePartsThenRefusalWithoutDestination) {
  const std::string source = Letters(25);
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", source), 10));
  for (int part = 1; part <= 3; ++part) {
    const std::string name = "part" + std::to_string(part) + ".txt";
    ASSERT_TRUE(PartToFile(name));
    EXPECT_EQ(data.LastError, kResultOk);
    EXPECT_EQ(FileText(name), PartBlock("in.bin", source, 10, static_cast<std::size_t>(part)));
    EXPECT_EQ(data.DestinationFile, nullptr);
    EXPECT_NE(data.SourceFile, nullptr);
    EXPECT_EQ(PartsDone(data), part == 3);
  }
  // The refusal comes before any file is created and leaves the count at 3.
  EXPECT_FALSE(PartToFile("part4.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_FALSE(Exists("part4.txt"));
  EXPECT_EQ(data.PartsEncoded, 3);

  // EndMultiPart closes the source but keeps the counts, so 3 of 3 still reads as done. A second
  // call finds nothing to close and changes nothing.
  EndMultiPart(data);
  ExpectNoJobFiles();
  EXPECT_TRUE(PartsDone(data));
  EXPECT_EQ(data.MultiPart, 1);
  EndMultiPart(data);
  EXPECT_TRUE(PartsDone(data));
  EXPECT_EQ(data.LastError, kResultRefused);  // neither call changes it
}

// Seven bytes in parts of 10 make a single part, which is written like a whole file, without part
// fields. Unlike the last of several parts, it also closes the source.
TEST_F(JobTest, SinglePartIsAWholeFileBlockThatClosesTheSource) {
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", "seven!!"), 10));
  ASSERT_TRUE(PartToFile("part.txt"));
  EXPECT_EQ(FileText("part.txt"), WholeBlock("in.bin", "seven!!"));
  ExpectNoJobFiles();
  EXPECT_TRUE(PartsDone(data));
  // Put in place only now, so the calls counted are those of EndMultiPart, which must not close
  // the source a second time.
  FakeKernel();
  EndMultiPart(data);
  EXPECT_EQ(Kernel().Calls("CloseHandle"), 0u);
}

// Each destination that cannot be created leaves the job as it was: the next
// call encodes the same part. A name that is taken when the job creates the
// file gives -1007, as the method's own check would have.
struct UnwritableCase {
  const char *label;
  const char *name;
  // What the host replies when asked for the path of the item.
  PathAnswer answer;
  // Whether a file of that name is written first; the job must not touch it.
  bool exists;
  std::int32_t result;
};

class UnwritableDestination : public JobTest, public ::testing::WithParamInterface<UnwritableCase> {
 protected:
  // The file has to be there before the job runs, so it is written before the item is handed over.
  void *Destination() {
    const UnwritableCase &c = GetParam();
    if (c.exists) dir.Write(c.name, "kept");
    return Item(c.name, c.answer);
  }
};

// Part 1 has gone out and part 2 is asked for. The failure sets LastError but leaves the count at
// 1 and the source open, so the next call, with a good destination, must write part 2 and not part
// 3.
TEST_P(UnwritableDestination, LeavesThePartPending) {
  const std::string source = Letters(25);
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", source), 10));
  ASSERT_TRUE(PartToFile("part1.txt"));
  EXPECT_FALSE(RunPartJob(data, Destination(), FileSink(data)));
  EXPECT_EQ(data.LastError, GetParam().result);
  EXPECT_EQ(data.PartsEncoded, 1);
  EXPECT_FALSE(PartsDone(data));
  EXPECT_NE(data.SourceFile, nullptr);
  EXPECT_EQ(data.DestinationFile, nullptr);
  if (GetParam().exists) {
    EXPECT_EQ(FileText(GetParam().name), "kept");
  }

  ASSERT_TRUE(PartToFile("part2.txt"));
  EXPECT_EQ(FileText("part2.txt"), PartBlock("in.bin", source, 10, 2));
}

// A whole job has no later call that could try again, so unlike a multipart job it closes the
// source when the destination fails.
TEST_P(UnwritableDestination, EndsAWholeJobWithBothFilesClosed) {
  EXPECT_FALSE(RunWholeJob(data, Destination(), Source("in.bin", "abc"), FileSink(data)));
  EXPECT_EQ(data.LastError, GetParam().result);
  ExpectNoJobFiles();
}

// Only a name already taken has a result of its own. A missing folder and the two ways of getting
// no path share one code.
INSTANTIATE_TEST_SUITE_P(
    Destinations, UnwritableDestination,
    ::testing::Values(
        UnwritableCase{"missing_folder", "no-folder/part.txt", PathAnswer::kPath, false, kResultDestinationNotWritten},
        UnwritableCase{"exists_already", "there.txt", PathAnswer::kPath, true, kResultDestinationExists},
        UnwritableCase{"no_path", "part.txt", PathAnswer::kNoPath, false, kResultDestinationNotWritten},
        UnwritableCase{"no_utf16_path", "part.txt", PathAnswer::kNoUtf16, false, kResultDestinationNotWritten}),
    [](const auto &param) { return std::string(param.param.label); });

// Refused or failed starts of a job, after an earlier job whose name is held
// and whose parts are pending: that job ends, its source is closed, and no
// file is created.
struct FailedStartCase {
  const char *label;
  // Takes the fixture as well as the record, since some starts need to make items or change the
  // host.
  std::function<bool(JobTest &, EncoderData &)> start;
  std::int32_t result;
  // Shows how far the start got: the earlier name, the new one, or none if the earlier was
  // released and the new could not be read.
  const char *nameAfter;  // none: SourceName is none
};

class FailedStart : public JobTest, public ::testing::WithParamInterface<FailedStartCase> {};

// Part 1 of 3 is done when the second start fails. Even so the earlier job may not go on: its
// counts return to 0 and its source is closed.
TEST_P(FailedStart, EndsTheEarlierJob) {
  const FailedStartCase &c = GetParam();
  // Counted before the first source is opened, so a handle left over from either job raises the
  // later count.
  const std::size_t handles = emulated_host::OpenHandleCount();
  ASSERT_TRUE(SetUpMultiPart(data, Source("first.bin", Letters(25)), 10));
  ASSERT_TRUE(PartToSink(sink));

  EXPECT_FALSE(c.start(*this, data));
  EXPECT_EQ(data.LastError, c.result);
  ExpectNoJobFiles();
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles);
  EXPECT_TRUE(PartsDone(data));
  EXPECT_EQ(data.PartCount, 0);
  EXPECT_EQ(data.PartsEncoded, 0);
  if (c.nameAfter == nullptr) {
    EXPECT_EQ(data.SourceName, nullptr);
  } else {
    EXPECT_EQ(SourceName(), c.nameAfter);
  }
  EXPECT_FALSE(Exists("out.txt"));
  EXPECT_FALSE(Exists("missing.bin"));

  // A new sink, because the first already holds part 1; the refused call must not send a single
  // chunk.
  RecordingSink after;
  EXPECT_FALSE(PartToSink(after));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_TRUE(after.chunks().empty());
}

// The order of the checks decides the name. A nil source or a bad part size fails before the held
// name is touched, so "first.bin" stays. A missing file fails after its name is read, so
// "missing.bin" is held. Where reading the name fails, the old one is already released and none is
// left.
INSTANTIATE_TEST_SUITE_P(
    Starts, FailedStart,
    ::testing::Values(
        FailedStartCase{"whole_job_of_nil_source",
                        [](JobTest &, EncoderData &d) { return RunWholeJob(d, nullptr, nullptr, FileSink(d)); },
                        kResultSourceNil, "first.bin"},
        FailedStartCase{"set_up_of_nil_source",
                        [](JobTest &, EncoderData &d) { return SetUpMultiPart(d, nullptr, 10); }, kResultSourceNil,
                        "first.bin"},
        FailedStartCase{"missing_source",
                        [](JobTest &test, EncoderData &d) { return SetUpMultiPart(d, test.Item("missing.bin"), 10); },
                        kResultOpenFailed, "missing.bin"},
        FailedStartCase{"whole_job_of_missing_source",
                        [](JobTest &test, EncoderData &d) {
                          return RunWholeJob(d, test.Item("out.txt"), test.Item("missing.bin"), FileSink(d));
                        },
                        kResultOpenFailed, "missing.bin"},
        FailedStartCase{"source_without_name",
                        [](JobTest &test, EncoderData &d) {
                          // Found by the first job: forgotten, then sought again and not found.
                          test.host().Withhold("REALGetPropValueString");
                          KeepResolver(emulated_host::Resolve);
                          // The start-up entries still resolve with this routine withheld, so its
                          // absence shows only when the job reads the name.
                          EXPECT_TRUE(ResolveStartupEntries());
                          return SetUpMultiPart(d, test.Source("second.bin", "abc"), 10);
                        },
                        kResultRefused, nullptr},
        FailedStartCase{"source_that_is_no_folder_item",
                        [](JobTest &test, EncoderData &d) {
                          auto plain = test.host().NewPlainObject();
                          return RunWholeJob(d, nullptr, plain.Object(), FileSink(d));
                        },
                        kResultRefused, nullptr},
        FailedStartCase{"part_size_zero",
                        [](JobTest &test, EncoderData &d) {
                          return SetUpMultiPart(d, test.Source("second.bin", "abc"), 0);
                        },
                        kResultRefused, "first.bin"},
        FailedStartCase{"part_size_negative",
                        [](JobTest &test, EncoderData &d) {
                          return SetUpMultiPart(d, test.Source("second.bin", "abc"), -10);
                        },
                        kResultRefused, "first.bin"}),
    [](const auto &param) { return std::string(param.param.label); });

// A part size of 0 or less never reaches the source: no name is read and nothing opened.
TEST_F(JobTest, PartSizeBelowOneTouchesNoFile) {
  // Made before tracing starts, so that preparing the item cannot add to the trace.
  void *source = Source("in.bin", "abc");
  host().SetTracing(true);
  for (const std::int32_t partSize : {0, -1, INT32_MIN}) {
    FakeKernel();
    // Cleared in each round, so a host call is charged to the part size that caused it.
    host().ClearTrace();
    EXPECT_FALSE(SetUpMultiPart(data, source, partSize));
    EXPECT_EQ(data.LastError, kResultRefused);
    EXPECT_TRUE(Kernel().opens.empty());
    EXPECT_TRUE(host().Trace().empty());
    EXPECT_TRUE(PartsDone(data));
  }
}

// A new job while parts are pending closes the old source first.
struct NewJobCase {
  const char *label;
  // Starts the second job on the given source and returns whether it succeeded; the checks special
  // to that job are made inside.
  std::function<bool(JobTest &, EncoderData &, void *source)> start;
};

class NewJobWhilePartsPending : public JobTest, public ::testing::WithParamInterface<NewJobCase> {};

// The first job is left with 1 of 3 parts done. After the second job and EndMultiPart the handle
// count must be back where it was, which fails if the old source was only overwritten in the
// record.
TEST_P(NewJobWhilePartsPending, ClosesTheOldSource) {
  const std::size_t handles = emulated_host::OpenHandleCount();
  ASSERT_TRUE(SetUpMultiPart(data, Source("first.bin", Letters(25)), 10));
  ASSERT_TRUE(PartToSink(sink));
  void *second = Source("second.bin", Letters(30));
  ASSERT_TRUE(GetParam().start(*this, data, second));
  EXPECT_EQ(SourceName(), "second.bin");
  EndMultiPart(data);
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles);
}

INSTANTIATE_TEST_SUITE_P(Jobs, NewJobWhilePartsPending,
                         ::testing::Values(NewJobCase{"whole_job",
                                                      [](JobTest &, EncoderData &d, void *source) {
                                                        RecordingSink to;
                                                        const bool done = RunWholeJob(d, nullptr, source, to.sink());
                                                        EXPECT_EQ(to.text(), WholeBlock("second.bin", Letters(30)));
                                                        // The whole job replaces the old counts, so the two
                                                        // parts still missing from first.bin no longer count
                                                        // as pending.
                                                        EXPECT_TRUE(PartsDone(d));
                                                        return done;
                                                      }},
                                           NewJobCase{"set_up",
                                                      [](JobTest &, EncoderData &d, void *source) {
                                                        const bool done = SetUpMultiPart(d, source, 20);
                                                        // 30 bytes in parts of 20 make two parts. The old
                                                        // size of 10 would have given three, so a stale
                                                        // value would show.
                                                        EXPECT_EQ(d.PartCount, 2);
                                                        RecordingSink to;
                                                        EXPECT_TRUE(RunPartJob(d, nullptr, to.sink()));
                                                        EXPECT_EQ(to.text(),
                                                                  PartBlock("second.bin", Letters(30), 20, 1));
                                                        return done;
                                                      }}),
                         [](const auto &param) { return std::string(param.param.label); });

// Two jobs in a row: the first name is released before the second is read.
TEST_F(JobTest, SecondJobReleasesTheFirstNameBeforeReadingItsOwn) {
  ASSERT_TRUE(RunWholeJob(data, nullptr, Source("first.bin", "abc"), sink.sink()));
  void *second = Source("second.bin", "def");
  // Switched on after the first job, so the first property read in the trace belongs to the second
  // job.
  host().SetTracing(true);
  ASSERT_TRUE(RunWholeJob(data, nullptr, second, sink.sink()));
  EXPECT_EQ(SourceName(), "second.bin");
  const std::vector<std::string> trace = host().Trace();
  const auto released = std::find(trace.begin(), trace.end(), "REALUnlockString(\"first.bin\")");
  const auto read = std::find_if(trace.begin(), trace.end(),
                                 [](const std::string &line) { return line.starts_with("REALGetPropValueString("); });
  ASSERT_NE(released, trace.end());
  // Both point into the same trace, so the smaller one is the earlier call: the release must come
  // before the read.
  EXPECT_LT(released, read);
}

// PartsDone still says false after the early end, since 1 of 3 parts is encoded, yet a part call
// is refused. So PartsDone alone does not tell whether the next part can be had.
TEST_F(JobTest, PartCallAfterAnEarlyEndIsRefused) {
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", Letters(25)), 10));
  ASSERT_TRUE(PartToFile("part1.txt"));
  EndMultiPart(data);
  EXPECT_FALSE(PartsDone(data));
  EXPECT_FALSE(PartToFile("part2.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_FALSE(Exists("part2.txt"));
  EXPECT_EQ(data.PartsEncoded, 1);
  EXPECT_FALSE(PartsDone(data));
}

// A destination that takes the text badly: the job reports it, and a
// multipart job ends so that no later part goes out under the wrong number.
struct DestinationFaultCase {
  const char *label;
  // Writes are counted from 0, and SIZE_MAX means that the fault does not occur.
  std::size_t failWriteAt, shortWriteAt;
  bool failFlush;
};

class DestinationFault : public JobTest, public ::testing::WithParamInterface<DestinationFaultCase> {
 protected:
  // The faults apply from this call on, so a test can let earlier parts through before calling it.
  void Plan() {
    FakeKernel();
    Kernel().failWriteAt = GetParam().failWriteAt;
    Kernel().shortWriteAt = GetParam().shortWriteAt;
    Kernel().failFlush = GetParam().failFlush;
  }
};

// 20'000 bytes are more than one read of 8192 takes in. The file created for the job is not
// deleted on failure; it stays with whatever was written.
TEST_P(DestinationFault, FailsTheWholeJob) {
  Plan();
  EXPECT_FALSE(RunWholeJob(data, Item("out.txt"), Source("in.bin", Letters(20'000)), FileSink(data)));
  EXPECT_EQ(data.LastError, kResultDestinationNotWritten);
  ExpectNoJobFiles();
  EXPECT_TRUE(Exists("out.txt"));
}

// Here the destination was created before the fault, unlike the cases where it could not be
// created. Part of the text may be out, so the part is not repeated: the source is closed and the
// count stays at 1.
TEST_P(DestinationFault, EndsTheMultipartJob) {
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", Letters(50'000)), 20'000));
  ASSERT_TRUE(PartToFile("part1.txt"));
  Plan();
  EXPECT_FALSE(PartToFile("part2.txt"));
  EXPECT_EQ(data.LastError, kResultDestinationNotWritten);
  ExpectNoJobFiles();
  EXPECT_EQ(data.PartsEncoded, 1);
  EXPECT_FALSE(PartsDone(data));
  EXPECT_TRUE(Exists("part2.txt"));

  // The faults are taken away, so the refusal that follows comes from the state of the job and not
  // from the kernel.
  Kernel() = KernelPlan{};
  EXPECT_FALSE(PartToFile("part3.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
  EXPECT_FALSE(Exists("part3.txt"));
  EXPECT_FALSE(PartsDone(data));
}

// 100 bytes in parts of 1000 take the single-part path, which must fail in the same way. The
// second call is refused rather than starting the part again.
TEST_P(DestinationFault, EndsASinglePartJob) {
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", Letters(100)), 1000));
  Plan();
  EXPECT_FALSE(PartToFile("part1.txt"));
  EXPECT_EQ(data.LastError, kResultDestinationNotWritten);
  ExpectNoJobFiles();
  EXPECT_FALSE(PartToFile("again.txt"));
  EXPECT_EQ(data.LastError, kResultRefused);
}

INSTANTIATE_TEST_SUITE_P(Faults, DestinationFault,
                         ::testing::Values(DestinationFaultCase{"first_write_fails", 0, SIZE_MAX, false},
                                           DestinationFaultCase{"second_write_fails", 1, SIZE_MAX, false},
                                           DestinationFaultCase{"short_write", SIZE_MAX, 0, false},
                                           DestinationFaultCase{"flush_fails", SIZE_MAX, SIZE_MAX, true}),
                         [](const auto &param) { return std::string(param.param.label); });

// A failed read is treated otherwise than a failed write: the call returns true, LastError carries
// the code, the part counts and the offset moves on by the full 20'000 bytes.
TEST_F(JobTest, FailedReadInAPartStillCountsIt) {
  const std::string source = Letters(50'000);
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", source), 20'000));
  RecordReads();
  // Reads are counted from 0, so the first 8192 bytes arrive and the second read fails.
  Reads().fail_at = 1;
  ASSERT_TRUE(PartToFile("part1.txt"));
  EXPECT_EQ(data.LastError, kResultLastReadFailed);
  EXPECT_EQ(data.PartsEncoded, 1);
  EXPECT_EQ(data.NextPartOffset, 20'000);
  EXPECT_FALSE(PartsDone(data));
  const std::string text = FileText("part1.txt");
  // The header and trailer still state the planned 20000 bytes, while the data lines hold only the
  // 8192 that were read. The comparison stops before the checksum value.
  EXPECT_THAT(text, StartsWith("=ybegin part=1 line=128 size=50000 name=in.bin\r\n=ypart begin=1 end=20000\r\n" +
                               ModelDataLines(source.substr(0, 8192), 128) + "=yend size=20000 part=1 pcrc32="));

  // The next part still starts at its own offset.
  ASSERT_TRUE(PartToFile("part2.txt"));
  EXPECT_EQ(data.LastError, kResultOk);
  EXPECT_EQ(FileText("part2.txt"), PartBlock("in.bin", source, 20'000, 2));
}

// 10'000 bytes take a read of 8192 and one of 1808, and the second fails. The block is still
// finished, its trailer gives the full size, and only LastError tells of the loss.
TEST_F(JobTest, FailedLastReadOfAWholeJobStillSucceeds) {
  RecordReads();
  Reads().fail_at = 1;
  ASSERT_TRUE(RunWholeJob(data, Item("out.txt"), Source("in.bin", Letters(10'000)), FileSink(data)));
  EXPECT_EQ(data.LastError, kResultLastReadFailed);
  EXPECT_THAT(FileText("out.txt"), HasSubstr("=yend size=10000 crc32="));
}

// Counts what reaches it and keeps the opening chunk and the last two.
struct CountingSink {
  // Also marks the start: while it is 0, the next chunk is taken as the opening one.
  std::uint64_t bytes = 0;
  std::string first, trailer;

  // The sink holds a bare pointer to this object, which must stay in place for as long as the job
  // runs.
  Sink sink() { return Sink{&CountingSink::Receive, this}; }
  static void Receive(void *context, HostString buffer) {
    auto &self = *static_cast<CountingSink *>(context);
    // A view into the host string, valid only during the call; what is kept is copied into the
    // members.
    const std::string_view chunk = StringView(buffer);
    if (self.bytes == 0) self.first = chunk;
    self.bytes += chunk.size();
    // Overwritten by each chunk, so after the job it holds the last one.
    self.trailer = chunk;
  }
};

// Zeros encode as '*' and are never escaped: a part of n zero bytes is n
// stars in lines of 128, each ended by CR LF.
std::uint64_t ZeroDataLength(std::uint64_t n) { return n + 2 * ((n + 127) / 128); }

// 2^31 + 100 bytes in parts of 2^30 make two full parts and one of 100 bytes. The third starts at
// offset 2^31, just past what a signed 32-bit number holds.
TEST_F(JobTest, SourceOver2GiBIsEncodedInPartsWith64BitFields) {
  constexpr std::uint64_t kSize = (std::uint64_t{1} << 31) + 100;
  constexpr std::int32_t kPartSize = 1 << 30;
  const auto path = dir.Write("sparse.bin", "");
  // Growing the file this way fills it with zeros without writing gigabytes from the test.
  std::filesystem::resize_file(path, kSize);
  ASSERT_TRUE(SetUpMultiPart(data, Item("sparse.bin"), kPartSize));
  EXPECT_EQ(data.SourceSize, static_cast<std::int64_t>(kSize));
  ASSERT_EQ(data.PartCount, 3);

  const std::string size = " size=" + std::to_string(kSize) + " name=sparse.bin\r\n";
  // Ranges count from 1 and include both ends: the third runs from 2147483649 to 2147483748, which
  // is 100 bytes.
  const std::string ranges[] = {"begin=1 end=1073741824", "begin=1073741825 end=2147483648",
                                "begin=2147483649 end=2147483748"};
  for (int part = 1; part <= 3; ++part) {
    CountingSink counted;
    ASSERT_TRUE(RunPartJob(data, nullptr, counted.sink()));
    EXPECT_EQ(data.LastError, kResultOk);
    const std::string head =
        "=ybegin part=" + std::to_string(part) + " line=128" + size + "=ypart " + ranges[part - 1] + "\r\n";
    EXPECT_THAT(counted.first, StartsWith(head));
    const std::uint64_t length = part < 3 ? kPartSize : 100;
    // Only the part of 100 bytes has its checksum compared. For the two large ones this text is
    // empty and the check ends after "pcrc32=".
    const std::string crc = part < 3 ? "" : CrcText(std::string(100, '\0'));
    EXPECT_THAT(counted.trailer, StartsWith("=yend size=" + std::to_string(length) + " part=" + std::to_string(part) +
                                            " pcrc32=" + crc));
    // Head, data and trailer must account for every byte. The last part has 100 stars and one line
    // end, so 102 bytes of data; a full part has 2^30 stars and 2^23 line ends, so 1090519040.
    EXPECT_EQ(counted.bytes, head.size() + ZeroDataLength(length) + counted.trailer.size());
  }
  EXPECT_TRUE(PartsDone(data));
  // The offset moves by the whole part size even after the short last part, so it ends at
  // 3221225472, beyond the end of the source.
  EXPECT_EQ(data.NextPartOffset, 3 * std::int64_t{kPartSize});
}

// 2^33 bytes in parts of 3: more parts than a signed 32-bit count holds. The
// size is faked; the last part is reached by counting the others as done.
TEST_F(JobTest, PartCountAboveTheRangeOf32Bits) {
  constexpr std::int64_t kSize = std::int64_t{1} << 33;
  // Adding 2 before dividing by 3 rounds up: 8589934594 / 3 gives 2863311531, above the signed
  // 32-bit limit of 2147483647.
  constexpr std::int64_t kParts = (kSize + 2) / 3;
  FakeKernel();
  // Must be set before the set-up, which takes the source size and the part count from it; the
  // file itself holds three bytes.
  Kernel().fileSize = kSize;
  ASSERT_TRUE(SetUpMultiPart(data, Source("in.bin", "abc"), 3));
  EXPECT_EQ(data.SourceSize, kSize);
  EXPECT_EQ(data.PartCount, kParts);
  ASSERT_GT(data.PartCount, std::int64_t{INT32_MAX});

  ASSERT_TRUE(PartToSink(sink));
  EXPECT_THAT(sink.text(),
              StartsWith("=ybegin part=1 line=128 size=8589934592 name=in.bin\r\n=ypart begin=1 end=3\r\n"));
  EXPECT_FALSE(PartsDone(data));

  // Both fields have to move together: the count gives the part number and the offset gives the
  // range. 2863311530 parts of 3 bytes end at 8589934590, so the last part begins at 8589934591
  // and has two bytes.
  data.PartsEncoded = kParts - 1;
  data.NextPartOffset = (kParts - 1) * 3;
  RecordingSink last;
  ASSERT_TRUE(PartToSink(last));
  EXPECT_THAT(last.text(), StartsWith("=ybegin part=2863311531 line=128 size=8589934592 name=in.bin\r\n"
                                      "=ypart begin=8589934591 end=8589934592\r\n"));
  EXPECT_THAT(last.chunks().back(), StartsWith("=yend size=2 part=2863311531 pcrc32="));
  EXPECT_TRUE(PartsDone(data));
  // The count has reached kParts, so one more call is refused, just as with small numbers.
  EXPECT_FALSE(PartToSink(last));
  EXPECT_EQ(data.LastError, kResultRefused);
}

}  // namespace
}  // namespace yenc::test
