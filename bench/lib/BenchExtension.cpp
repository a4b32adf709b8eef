// The export the call benchmark defines: two doubles in, one out.
extern "C" __attribute__((visibility("default"))) double bench_add(double a, double b)
{
    return a + b;
}
