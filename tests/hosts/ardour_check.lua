-- Headless Ardour session around one plug-in build.
-- usage: ardour7-lua ardour_check.lua SESSION_DIR TYPE(LXVST|VST3|LV2) PLUGIN_ID GAIN [LABEL=VALUE ...]
-- Records the dummy backend's sine, plays it at GAIN and renders it through
-- the plug-in three times: at its defaults, with the LABEL=VALUE settings made
-- through the host, and once more after the session was saved and loaded again.
local sdir, ptype, pid, gain = arg[1], arg[2], arg[3], tonumber(arg[4])
local settings = {}
for i = 5, #arg do
  local label, value = arg[i]:match("^([^=]+)=(.+)$")
  assert(label, "bad setting " .. arg[i])
  settings[#settings + 1] = { label = label, value = tonumber(value) }
end
local name = "hostcheck"
local nogroup = PBD.GroupControlDisposition.NoGroup
local ui = ARDOUR.TransportRequestSource.TRS_UI

local be = AudioEngine:set_backend("None (Dummy)", "", "")
assert(be, "no dummy backend")
be:set_device_name("Sine Wave")
assert(create_session(sdir, name, 48000), "create_session failed")

-- Region fades would change what reaches the plug-in; ours must be the recording as is.
Session:cfg():set_use_region_fades(false)
local t = Session:new_audio_track(2, 2, nil, 1, "Probe", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
t:set_strict_io(true)

t:rec_enable_control():set_value(1, nogroup)
Session:maybe_enable_record(false)
Session:request_roll(ui)
sleep(1.5)
Session:request_stop(false, false, ui)
sleep(0.3)
t:rec_enable_control():set_value(0, nogroup)
Session:disable_record(false, false)

-- The sine is at -18 dBFS; a gain of 4 (exact in floating point) takes it above
-- the default threshold, so the render at the defaults is not a plain copy either.
for r in t:playlist():region_list():iter() do
  local ar = r:to_audioregion()
  ar:set_scale_amplitude(gain)
  for c = 0, ar:n_channels() - 1 do print("SOURCE", ar:source(c):to_filesource():path()) end
  print(string.format("REGION length=%d gain=%g fades=off", r:length():samples(), ar:scale_amplitude()))
end

-- Inserted only now: before the first render it has seen nothing but silence.
local proc = ARDOUR.LuaAPI.new_plugin(Session, pid, ARDOUR.PluginType[ptype], "")
assert(not proc:isnil(), "plugin not found: " .. ptype .. " " .. pid)
assert(t:add_processor_by_index(proc, 0, nil, true) == 0, "add_processor failed")
local pi = proc:to_insert()
local p = pi:plugin(0)
local info = p:get_info()
print(string.format("PLUGIN type=%s name=%q maker=%q unique_id=%s category=%q",
  ARDOUR.PluginType.name(info.type), p:name(), p:maker(), p:unique_id(), info.category))
print(string.format("IO natural in=%d out=%d configured in=%d out=%d (audio)",
  pi:natural_input_streams():n_audio(), pi:natural_output_streams():n_audio(),
  pi:input_streams():n_audio(), pi:output_streams():n_audio()))

-- Host-side handles of the plug-in's controls by label: plug-in parameters
-- (VST 2, VST3) and, for LV2, the properties JUCE declares instead of ports.
local function controls(insert)
  local found = {}
  local plugin = insert:plugin(0)
  local n = 0
  while n < plugin:parameter_count() do
    local port, refs = plugin:nth_parameter(n, true)
    if not refs[2] then break end
    local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
    local pd, index = d[2], n
    if plugin:parameter_is_input(port) then
      found[#found + 1] = { kind = "PARAM", label = pd.label, desc = pd,
        get = function() return ARDOUR.LuaAPI.get_plugin_insert_param(insert, index, true) end,
        set = function(v) return ARDOUR.LuaAPI.set_plugin_insert_param(insert, index, v) end }
    end
    n = n + 1
  end
  -- The insert's other automatables are the LV2 properties, whose type has no Lua name.
  local a = insert:to_automatable()
  for param in a:all_automatable_params():iter() do
    if param:type() ~= ARDOUR.AutomationType.PluginAutomation then
      local c = a:automation_control(param, false)
      -- Ardour does not read property values back from the plug-in.
      found[#found + 1] = { kind = "PROPERTY", label = c:desc().label, desc = c:desc(),
        get = function() return nil end,
        set = function(v) c:set_value(v, nogroup); return true end }
    end
  end
  return found
end

local function list(insert, tag)
  for _, c in ipairs(controls(insert)) do
    local value = c.get()
    print(string.format("%s %s label=%q min=%g max=%g default=%g value=%s", tag, c.kind, c.label,
      c.desc.lower, c.desc.upper, c.desc.normal, value and string.format("%g", value) or "-"))
  end
end

-- Renders the track through the plug-in into new files, as Ardour's bounce with
-- processing does. Its export is not used: headless, it corrupts Ardour's heap
-- in some runs even with no plug-in at all.
local function bounce(file)
  local track = Session:route_by_name("Probe"):to_track()
  local length = 0
  for r in track:playlist():region_list():iter() do length = r:length():samples() end
  local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), track:main_outs(), false, file, false)
  assert(not region:isnil(), "bounce failed: " .. file)
  local ar = region:to_audioregion()
  for c = 0, ar:n_channels() - 1 do print("OUTPUT " .. file .. " " .. ar:source(c):to_filesource():path()) end
end

list(pi, "")
bounce("defaults")

for _, s in ipairs(settings) do
  local done = false
  for _, c in ipairs(controls(pi)) do
    if c.label == s.label then
      assert(c.set(s.value), "host refused " .. s.label)
      print(string.format("SET %s=%g through %s", s.label, s.value, c.kind))
      done = true
    end
  end
  assert(done, "no control labelled " .. s.label)
end
-- LV2 properties reach the plug-in in its next cycle, and the envelopes left by
-- the last render die away in the silence meanwhile.
sleep(1)
bounce("set")

-- The settings now live only in the saved session.
Session:save_state("", false, false, false, false, false)
close_session()
assert(load_session(sdir, name), "load_session failed")
local reloaded = Session:route_by_name("Probe"):nth_plugin(0):to_insert()
list(reloaded, "RELOADED")
bounce("reloaded")
close_session()
