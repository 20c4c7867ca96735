/* The C interface of the native bridge library. The content hash that the binding checks at
 * start-up is derived from this file, so any change here makes an older binding refuse it. */
#ifndef VESSIX_H
#define VESSIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Operations, by function id. Ids 2 and 3 are unused. */
#define VESSIX_FN_INIT_APP 1
#define VESSIX_FN_RESTART_IPC_SERVER 4
#define VESSIX_FN_SEND_IPC_MESSAGE 5
#define VESSIX_FN_STOP_IPC_SERVER 6
/* Argument: the process id, as a decimal text. Only that process may connect from now on, on
 * this server and the ones that follow; until a process is named, connections wait unaccepted.
 * 0 names nobody again, so a process started next cannot connect before it is named. */
#define VESSIX_FN_ALLOW_IPC_PEER 7

/* Messages posted back to a port: one tag byte, then (for the tags with a value) a byte list:
 * a 32-bit little-endian signed count and that many bytes. */
#define VESSIX_MSG_OK 0           /* a call completed; no value */
#define VESSIX_MSG_ERROR 1        /* a call failed; value: UTF-8 error text */
#define VESSIX_MSG_ITEM 2         /* a stream item; value: the item's bytes */
#define VESSIX_MSG_STREAM_ERROR 3 /* an error on a stream; value: UTF-8 error text */
#define VESSIX_MSG_STREAM_END 4   /* a stream ended; no value */

/* Frames of the IPC stream: one type byte, then the payload. */
#define VESSIX_FRAME_READY 0
#define VESSIX_FRAME_CONNECTED 1
#define VESSIX_FRAME_DISCONNECTED 2
#define VESSIX_FRAME_DATA 3
#define VESSIX_FRAME_ERROR 4

typedef int64_t VessixPort;

/* Hands one message to the application's port; called from the library's threads. Returns 0
 * when the port manager took it. */
typedef int32_t (*VessixPostFn)(VessixPort port, const uint8_t* message, int32_t length);

/* Content hash of this interface, as the library was built from it. */
int32_t vessix_content_hash(void);

/* Run-time start-up: the posting function. Returns the run-time's interface version. */
int32_t vessix_rt_init(VessixPostFn post);

/* Shutdown hook: stops every thread of the library; nothing is posted afterwards. */
void vessix_rt_shutdown(void);

/* Returned by vessix_dispatch when the call succeeded at once: nothing is posted to its port. */
#define VESSIX_DISPATCH_DONE 1

/* Runs operation functionId with its serialised arguments. Returns VESSIX_DISPATCH_DONE when it
 * succeeded at once, else 0: the outcome is then posted to replyPort. What the library keeps of
 * the argument buffer is copied before this returns. */
int32_t vessix_dispatch(VessixPort replyPort, int32_t functionId, const uint8_t* args,
                        int32_t length);

#ifdef __cplusplus
}
#endif

#endif
