function InitResources() end
function StartApplication() SampleBackground("0xFF102030") end
