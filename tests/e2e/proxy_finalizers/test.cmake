# Proxies' finalizers that raise and destroy while the engine hands objects back.
lumaris_runner_test(NAME proxy_finalizers FRAMES 5)
