/*
 * Finds each list's stored bytes by its stage less one; a list without a stored tag is left as it
 * was, not cleared.
 */
#include "negative/opcodes/stored_lists.h"

#include "negative/negative.h"
#include "negative/tiff/ifd.h"

void ReadOpcodeLists(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_negative& negative) {
  for (dng_opcode_list* list : {&negative.OpcodeList1(), &negative.OpcodeList2(), &negative.OpcodeList3()}) {
    const TagLocation& stored = ifd.fOpcodeList.at(list->Stage() - 1);
    if (stored.IsPresent()) list->Parse(host, stream, stored.fCount, stored.fOffset);
  }
}
