// The library's process-wide settings and the port idle function.
#include "comm.h"

CommSettings &comm_settings()
{
    static CommSettings settings;
    return settings;
}

int comm_port_idle(PORT *port)
{
    CommSettings &cs = comm_settings();
    if (!cs.port_idle || cs.in_port_idle)
        return QRX_SUCCESS;
    // The program's function writes the ZMODEM cancel itself; a write that
    // waits inside it must not call it again.
    cs.in_port_idle = true;
    int rc = cs.port_idle(port);
    cs.in_port_idle = false;
    return rc == QRX_ERR_USER_ABORT ? QRX_ERR_USER_ABORT : QRX_SUCCESS;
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
