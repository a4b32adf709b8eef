/*
 * Each call handles the due acknowledgements first, then the due resends.
 */
#include "Files/Networking/Reliable/Reliable_Update.h"

#include "Files/Networking/Reliable/Reliable.h"

void Reliable_Update()
{
    Reliable_SendDueAcks();
    Reliable_ResendDue();
}
