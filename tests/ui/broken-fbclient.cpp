// Stands in for libfbclient.so.2 and lacks fb_get_master_interface, as a broken client would.
extern "C" int setgenerator_broken_client()
{
    return 0;
}
