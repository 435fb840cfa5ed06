#include "assistant/ConversationJob.h"

void ConversationJob::operator()()
{
}
