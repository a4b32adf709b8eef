// The sending side of reliable datagrams, once a frame.
#pragma once

// Sends the acknowledgements that are due and resends what was not acknowledged.
void Reliable_Update();
