/*
 * Maps each result code of the encoder and decoder to a fixed phrase through one switch, without
 * state or side effects. The phrases start in lower case and end without a full stop, because
 * callers build on them: DescribeFailure appends a name in parentheses or a reason after a colon.
 */
#include "cli/reporting/result_messages.h"

#include "contract/yenc_decoder.h"

namespace yenc_cli {

std::string DescribeResult(std::int32_t code) {
  switch (code) {
    case yenc::kResultOk: return "done";
    case yenc::kResultLastReadFailed: return "a read of the source failed, so the encoded text lacks data";
    case yenc::kResultSourceNil: return "no source given";
    case yenc::kResultOpenFailed: return "source cannot be opened";
    case yenc::kResultDestinationNil: return "no destination given";
    case yenc::kResultDestinationExists: return "destination exists";
    case yenc::kResultDestinationNotWritten: return "destination cannot be written";
    case yenc::kResultStreamNil: return "no stream given";
    case yenc::kResultRefused: return "the host refused the operation";
    case yenc::kResultPartRepeated: return "the part came before, byte for byte";
    case yenc::kResultNoBegin: return "no ybegin line: the file holds no yEnc text";
    case yenc::kResultFieldMissing: return "a control line lacks a field (line, size, name, or a part's begin or end)";
    case yenc::kResultFieldNotNumber: return "a field of a control line is not a decimal number";
    // In yEnc '=' announces that the next character is escaped, so at the end of a line there is
    // nothing left for it to apply to.
    case yenc::kResultLoneEscape: return "a data line ends in a lone '='";
    case yenc::kResultSizeMismatch: return "the data holds more or fewer bytes than its size or part range";
    case yenc::kResultCrcMismatch: return "the CRC differs from the data's: the text is damaged";
    // A CRC-32 has 32 bits, which 8 hexadecimal digits hold in full.
    case yenc::kResultCrcNotHex: return "a CRC field is not hexadecimal or has more than 8 digits";
    case yenc::kResultPartOutsideSize: return "the part's range lies outside the file's size";
    case yenc::kResultPartOverlaps: return "the part's range overlaps another part's, with other bytes";
    case yenc::kResultPartOfOtherSet: return "the part's name or size differ from its set's";
    case yenc::kResultNoEnd: return "no yend line: the text is cut short";
    case yenc::kResultControlLineTooLong: return "a control line is longer than 4096 bytes";
    case yenc::kResultTooManyParts: return "the set has more parts than its total (or than 65536)";
    case yenc::kResultTrailerMismatch: return "the yend line's part number differs from the ybegin line's";
    case yenc::kResultJoinIncomplete: return "parts of the set are missing";
    // A code without a case still yields text that carries its number, such as "unknown result
    // 99". Since this default also takes codes added later, the compiler may not point out a case
    // that is still to be written.
    default: return "unknown result " + std::to_string(code);
  }
}

}  // namespace yenc_cli
