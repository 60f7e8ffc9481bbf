// The library's process-wide settings and the port idle function.
#include "comm.h"

CommSettings &comm_settings()
{
    static CommSettings settings;
    return settings;
}

int comm_port_idle(PORT *port)
{
    PORT_IDLE_FUNCTION_PTR fn = comm_settings().port_idle;
    if (!fn)
        return QRX_SUCCESS;
    return fn(port) == QRX_ERR_USER_ABORT ? QRX_ERR_USER_ABORT : QRX_SUCCESS;
}

void SETPORTIDLEFUNCTIONPTR(PORT_IDLE_FUNCTION_PTR function)
{
    comm_settings().port_idle = function;
}

void SETDEFAULTBUFFERSIZE(unsigned rx_size, unsigned tx_size)
{
    if (rx_size)
        comm_settings().rx_size = rx_size;
    if (tx_size)
        comm_settings().tx_size = tx_size;
}
