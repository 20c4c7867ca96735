/* Only the content hash: a library of the right interface with its other entry points missing. */
#include <stdint.h>

int32_t vessix_content_hash(void);
int32_t vessix_content_hash(void) {
    return 0;
}
